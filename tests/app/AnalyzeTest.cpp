// The Analyze command and the analysis job, driven through the real window
// with the real library and the built definitions package.
#include "AppFixture.h"

#include "identify/TrIDLib.h"
#include "settings/GlobalPara.h"
#include "tests/support/TestImages.h"

#include <QDir>
#include <zip.h>

namespace {

// Builds a one-entry archive. The ASSERTs only return from this helper, so a caller goes on after
// a failure. The buffer is static and is passed with a zero free flag, so libzip reads it without
// ever freeing it. Its length drops the trailing NUL.
void writeZip(const QString& path) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char text[] = "plain words in a zipped note\n";
    zip_source_t* src = zip_source_buffer(zip, text, sizeof text - 1, 0);
    ASSERT_GE(zip_file_add(zip, "note.txt", src, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(zip), 0);
}

// Bytes that carry no signature: a fixed pseudo-random sequence.
QByteArray noiseBytes(int size) {
    QByteArray bytes(size, '\0');
    // A fixed seed makes every run produce the same bytes. The three shift-and-xor steps are the
    // xorshift recurrence, and the top byte of each state becomes one output byte.
    quint32 x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x >> 24);
    }
    return bytes;
}

} // namespace

class AnalyzeTest : public AppFixture {
protected:
    // The config is written before createWindows because the windows read config.ini when they are
    // created. OutMax=5 caps the rows, AnalyzeMD5=0 keeps the MD5 work out, and AutoSave=0 keeps
    // log.txt from being written. If the base SetUp failed fatally, no windows are created.
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeConfig(
            "[General]\r\nOutMax=5\r\nShowPts=1\r\nAnalyzeMD5=0\r\n[Log]\r\nAutoSave=0\r\n");
        createWindows();
    }

    // The lines and rows the job must have written, from the library's own
    // answers about the analysis it just made.
    void expectCandidatesShown(const QString& path, int outMax) {
        const QStringList lines = memoLines();
        // The expected rows come from the library's result count for its latest analysis, not from
        // fixed numbers. The shown count is the smaller of that count and outMax, so outMax 5 with
        // 7 results gives 5 rows.
        const int count = TrIDGetInfo(TRID_GET_RES_NUM, 0);
        ASSERT_GT(count, 0);
        const int shown = std::min(outMax, count);
        ASSERT_EQ(MainFrm->cxTreeList1->rowCount(), shown);
        // The panel holds nine header lines (0 to 8), one line per shown row, then a blank line
        // and the closing line. With 5 rows that is 16 lines.
        ASSERT_EQ(lines.size(), 9 + shown + 2) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Quarvex 文件类型识别器 V2.0"));
        EXPECT_FALSE(lines[1].trimmed().isEmpty()); // the date and time
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[3], QStringLiteral("正在加载数据库..."));
        // The count line embeds DefsNum, so it must match whatever the loaded package reported.
        EXPECT_EQ(lines[4], QStringLiteral("找到") + DefsNum + QStringLiteral("个数据！"));
        EXPECT_EQ(lines[5], QStringLiteral("正在加载目标文件“") + path + QStringLiteral("”..."));
        EXPECT_EQ(lines[6], QStringLiteral("正在分析目标文件的特征码..."));
        EXPECT_EQ(lines[7], QStringLiteral("找到匹配类型，开始导出结果："));
        EXPECT_EQ(lines[8], QString());
        double total = 0;
        for (int j = 1; j <= shown; ++j) {
            QString ext, type;
            const int pts = TrIDGetInfo(TRID_GET_RES_POINTS, j);
            TrIDGetInfo(TRID_GET_RES_FILEEXT, j, ext);
            TrIDGetInfo(TRID_GET_RES_FILETYPE, j, type);
            const ResultTable* t = MainFrm->cxTreeList1;
            // Each likelihood is fixed-width text with one decimal and a percent sign, such as
            // "100.0%", which is six characters. Its number is summed after the sign is chopped.
            const QString share = t->cell(j - 1, ResultTable::Likelihood);
            EXPECT_EQ(share.size(), 6);
            EXPECT_TRUE(share.endsWith(QLatin1Char('%')));
            total += share.chopped(1).trimmed().toDouble();
            EXPECT_EQ(t->cell(j - 1, ResultTable::Extension), ext);
            EXPECT_EQ(t->cell(j - 1, ResultTable::FileType), type);
            EXPECT_EQ(t->cell(j - 1, ResultTable::Points), QString::number(pts));
            // Each log line repeats the row: the share, the extension in " (.ext) ", the type, and
            // the points in brackets, in that order.
            EXPECT_EQ(lines[8 + j], share + QStringLiteral(" (.") + ext + QStringLiteral(") ") +
                                        type + QStringLiteral(" [") + QString::number(pts) +
                                        QStringLiteral("]"));
        }
        // The shares are of the shown rows only, so they add up to about 100. Each share is
        // rounded to one decimal, so the tolerance grows by 0.05 per row. With 5 rows it is 0.251.
        EXPECT_NEAR(total, 100.0, 0.05 * shown + 0.001);
        EXPECT_EQ(lines[9 + shown], QString());
        EXPECT_EQ(lines[10 + shown], QStringLiteral("分析完成！"));
    }

    void expectControlsEnabled() {
        EXPECT_TRUE(MainFrm->Edit1->isEnabled());
        EXPECT_TRUE(MainFrm->Button2->isEnabled());
    }
};

TEST_F(AnalyzeTest, PngAndZipFillTableAndLog) {
    const QString png = folder + QStringLiteral("picture.png");
    writeFile(png, pngBytes());
    analyze(png);
    expectCandidatesShown(png, 5);
    EXPECT_TRUE(MainFrm->cxTreeList1->cell(0, ResultTable::Extension)
                    .contains(QLatin1String("PNG"), Qt::CaseInsensitive));
    expectControlsEnabled();
    // AnalyzeMD5 is off here: the caption still says computing, nothing to copy.
    EXPECT_EQ(MainFrm->cxTreeList1->bandCaption(), QStringLiteral("文件的MD5值：正在计算..."));
    EXPECT_FALSE(MainFrm->MD5M1->isEnabled());
    EXPECT_TRUE(boxes.boxes().isEmpty());

    const QString zip = folder + QStringLiteral("archive.zip");
    writeZip(zip);
    analyze(zip);
    expectCandidatesShown(zip, 5);
    EXPECT_TRUE(MainFrm->cxTreeList1->cell(0, ResultTable::Extension)
                    .contains(QLatin1String("ZIP"), Qt::CaseInsensitive));
}

TEST_F(AnalyzeTest, OutMaxCapsRowsAndSharesAreOfTheShownOnly) {
    const QString zip = folder + QStringLiteral("archive.zip");
    writeZip(zip);
    // The OutMax field is changed on the live settings dialog between runs, with no config
    // rewrite. Each value is checked against the same archive: 1 row, 2 rows, and 100, which is
    // above any result count.
    for (int outMax : {1, 2, 100}) {
        ConfigFrm->Edit1->setText(QString::number(outMax));
        analyze(zip);
        expectCandidatesShown(zip, outMax);
        // With a single row shown, that row carries the entire share.
        if (outMax == 1) {
            EXPECT_EQ(MainFrm->cxTreeList1->cell(0, ResultTable::Likelihood),
                      QStringLiteral("100.0%"));
        }
    }
}

TEST_F(AnalyzeTest, OutMaxZeroShowsNoRowButFinishes) {
    const QString png = folder + QStringLiteral("p.png");
    writeFile(png, pngBytes());
    ConfigFrm->Edit1->setText(QStringLiteral("0"));
    analyze(png);
    const QStringList lines = memoLines();
    EXPECT_EQ(MainFrm->cxTreeList1->rowCount(), 0);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.mid(7), (QStringList{QStringLiteral("找到匹配类型，开始导出结果："), QString(),
                                         QString(), QStringLiteral("分析完成！")}));
}

TEST_F(AnalyzeTest, OutMaxNotANumberEndsAfterTheHeaderLines) {
    const QString png = folder + QStringLiteral("p.png");
    writeFile(png, pngBytes());
    // Text, an empty field and a number past the int range all stop the job right after the nine
    // header lines. There is no closing line, no row and no box, and the controls come back
    // enabled.
    for (const QString& bad : {QStringLiteral("abc"), QString(), QStringLiteral("99999999999")}) {
        ConfigFrm->Edit1->setText(bad);
        analyze(png);
        const QStringList lines = memoLines();
        EXPECT_EQ(MainFrm->cxTreeList1->rowCount(), 0);
        ASSERT_EQ(lines.size(), 9) << bad.toStdString();
        EXPECT_EQ(lines[7], QStringLiteral("找到匹配类型，开始导出结果："));
        EXPECT_EQ(lines[8], QString());
        expectControlsEnabled();
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(AnalyzeTest, RefusedPathsShowTheirBoxAndClearNothing) {
    // The panel text is captured before any refused path is tried, so each refusal can be checked
    // to leave it unchanged.
    const QString before = MainFrm->Memo1->toPlainText();
    const QString present = folder + QStringLiteral("p.png");
    writeFile(present, pngBytes());
    struct Case {
        QString path;
        QString text;
    } cases[] = {
        {QString(), QStringLiteral("请选择要分析的文件！")},
        {QStringLiteral(" \t  "), QStringLiteral("请选择要分析的文件！")},
        {folder + QStringLiteral("missing.bin"), QStringLiteral("找不到此文件！")},
        // Tested exactly as typed: a leading blank names another file.
        {QLatin1Char(' ') + present, QStringLiteral("找不到此文件！")},
    };
    // Each refused path gives exactly one box, with the same caption and flags. The log panel is
    // untouched, and the band caption goes back to its plain MD5 label without the "computing"
    // suffix.
    for (const Case& c : cases) {
        boxes.clear();
        analyze(c.path);
        ASSERT_EQ(boxes.boxes().size(), 1) << c.path.toStdString();
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
        EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(boxes.boxes()[0].flags, 0x1000u);
        EXPECT_EQ(MainFrm->Memo1->toPlainText(), before);
        EXPECT_EQ(MainFrm->cxTreeList1->bandCaption(), QStringLiteral("文件的MD5值："));
    }
}

// A directory exists, so it is not refused. It reaches the loading and analysing lines, and no box
// is shown.
TEST_F(AnalyzeTest, AFolderPassesTheCheckAndGoesToTheLibrary) {
    const QString sub = folder + QStringLiteral("a folder");
    ASSERT_TRUE(QDir().mkdir(sub));
    analyze(sub);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    const QStringList lines = memoLines();
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[5], QStringLiteral("正在加载目标文件“") + sub + QStringLiteral("”..."));
    EXPECT_EQ(lines[6], QStringLiteral("正在分析目标文件的特征码..."));
    expectControlsEnabled();
}

TEST_F(AnalyzeTest, NoCandidateGivesReasonLinesAndOneBox) {
    const QString noise = folder + QStringLiteral("noise.bin");
    // 4096 bytes of noise match no definition.
    writeFile(noise, noiseBytes(4096));
    analyze(noise);
    const QStringList reasons = {QStringLiteral("没有找到匹配的类型。原因可能是："),
                                 QStringLiteral("1.目标文件是纯文本文件。"),
                                 QStringLiteral("2.数据库过久，请更新后再次分析！"),
                                 QStringLiteral("3.原创文件类型。")};
    const QStringList lines = memoLines();
    // Fourteen lines: the seven header lines up to the analysing line, a blank, the four reason
    // lines, a blank, and the closing line.
    ASSERT_EQ(lines.size(), 14) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines.mid(8, 4), reasons);
    EXPECT_EQ(lines.mid(12), (QStringList{QString(), QStringLiteral("分析完成！")}));
    ASSERT_EQ(boxes.boxes().size(), 1);
    // The box shows the same four reasons joined with carriage returns instead of newlines.
    EXPECT_EQ(boxes.boxes()[0].text, reasons.join(QLatin1Char('\r')));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(boxes.boxes()[0].flags, 0x1040u);
    EXPECT_EQ(MainFrm->cxTreeList1->rowCount(), 0);
}

TEST_F(AnalyzeTest, WithoutPackageTheAnalysisStopsSilently) {
    const QString png = folder + QStringLiteral("p.png");
    writeFile(png, pngBytes());
    // With the definitions package removed, the count line reads zero and the job ends after the
    // analysing line: seven lines, no rows and no box.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("defs.qpk")));
    analyze(png);
    const QStringList lines = memoLines();
    ASSERT_EQ(lines.size(), 7) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("找到0个数据！"));
    EXPECT_EQ(lines[6], QStringLiteral("正在分析目标文件的特征码..."));
    EXPECT_EQ(MainFrm->cxTreeList1->rowCount(), 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    expectControlsEnabled();
}

TEST_F(AnalyzeTest, AutoSaveAppendsTheLogPanelToLogTxt) {
    const QString png = folder + QStringLiteral("p.png");
    writeFile(png, pngBytes());
    const QString log = folder + QStringLiteral("log.txt");
    // The first run keeps the AutoSave=0 from SetUp. Checking the box on the live dialog turns
    // saving on for the second run.
    analyze(png);
    EXPECT_FALSE(QFile::exists(log)); // AutoSave off
    ConfigFrm->CheckBox2->setChecked(true);
    analyze(png);
    const QString saved = QString::fromUtf8(readFile(log));
    EXPECT_TRUE(saved.contains(QStringLiteral("正在加载目标文件“") + png)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("分析完成！")));
}

TEST_F(AnalyzeTest, FailedLogWriteEndsTheJobQuietly) {
    const QString png = folder + QStringLiteral("p.png");
    writeFile(png, pngBytes());
    // log.txt cannot be written when a folder has taken its name.
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("log.txt")));
    ConfigFrm->CheckBox2->setChecked(true);
    analyze(png);
    EXPECT_TRUE(MainFrm->Memo1->toPlainText().endsWith(QStringLiteral("分析完成！")));
    EXPECT_GT(MainFrm->cxTreeList1->rowCount(), 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    expectControlsEnabled();
}

TEST_F(AnalyzeTest, TwoCommandsBeforeTheFirstBodyRunKeepBothJobsOutput) {
    const QString a = folder + QStringLiteral("a.png");
    const QString b = folder + QStringLiteral("b.zip");
    writeFile(a, pngBytes());
    writeZip(b);
    ConfigFrm->Edit1->setText(QStringLiteral("1"));
    MainFrm->Edit1->setText(a);
    // Both commands are issued before waiting, so the second job is queued while the first has not
    // yet run its body.
    MainFrm->Button2Click();
    MainFrm->Edit1->setText(b);
    MainFrm->Button2Click();
    ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }));
    // Bodies never overlap: each one's lines stay together, two closing lines.
    const QStringList lines = memoLines();
    EXPECT_EQ(lines.count(QStringLiteral("分析完成！")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("Quarvex 文件类型识别器 V2.0")), 2);
    // With OutMax 1, two rows means each job added its own row, and the second job did not clear
    // the first.
    EXPECT_EQ(MainFrm->cxTreeList1->rowCount(), 2);
    expectControlsEnabled();
}
