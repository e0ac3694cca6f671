// The definitions update dialog and its job against a real HTTP server on
// 127.0.0.1, with real packages built and published by quarvex-defs.
#include "OnlineFixture.h"

#include "app/ResultTable.h"
#include "identify/TrIDLib.h"
#include "settings/GlobalPara.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

// These are the status texts the dialog's Label2 shows for already current, finished and
// extracting. kDownloadFailed is the text of the failure message box.
const QString kCurrent = QStringLiteral("当前使用的数据库已经是最新版本，不需要更新！");
const QString kDone = QStringLiteral("更新完成...");
const QString kExtracting = QStringLiteral("正在解压...");
const QString kDownloadFailed = QStringLiteral("下载失败！");
// This is the flag value each failure box in these tests is expected to carry.
constexpr unsigned kBoxFlags = 0x3000;

// Wraps the given text between the two markers in an otherwise fixed page. A page without the
// opening marker, as in one case below, gives no count.
QByteArray countPage(const QByteArray& between) {
    return "<html><body><p>Definitions: <!-- MKHP TRIDDEFSNUM-->" + between +
           "<!-- MKHP --></p></body></html>\n";
}

class DBUpdateTest : public OnlineFixture {
protected:
    // The config is written before any window is created, so the windows read these settings when
    // each test calls start.
    void SetUp() override {
        OnlineFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeConfig(Serve::Definitions,
                    "[General]\r\nAnalyzeMD5=0\r\n[Log]\r\nAutoSave=0\r\n[Ver]\r\nVerCHK=0\r\n");
    }

    // Installs a package holding the given number of definitions and then creates the windows, so
    // DefsNum and the dialog start from that count.
    void start(int definitions) {
        usePackage(definitions);
        createWindows();
    }

    // Clicks "检测并更新" and waits until the job has ended.
    void runUpdate() {
        // The button must be disabled as soon as the click starts the job and enabled again once
        // the jobs have ended, so a second click cannot start a second job meanwhile.
        ASSERT_TRUE(DBUpdateFrm->Button1->isEnabled());
        QTest::mouseClick(DBUpdateFrm->Button1, Qt::LeftButton);
        EXPECT_FALSE(DBUpdateFrm->Button1->isEnabled());
        waitForJobs();
        EXPECT_TRUE(DBUpdateFrm->Button1->isEnabled());
    }

    void serveSite(const PublishedSite& site) {
        server.route("/soft-trid-e.html", TestResponse::ok(site.page));
        server.route("/download/triddefs.zip", TestResponse::ok(site.archive));
    }

    // Serves the site with the archive in four pieces, pieceDelayMs apart, so
    // that a download is under way for a while.
    void serveSlowSite(const PublishedSite& site, int pieceDelayMs) {
        server.route("/soft-trid-e.html", TestResponse::ok(site.page));
        TestResponse slow = TestResponse::ok(site.archive);
        slow.pieces = 4;
        slow.pieceDelayMs = pieceDelayMs;
        server.route("/download/triddefs.zip", slow);
    }

    // Label2 carries the status line and Label1 the definitions count.
    QString status() const { return DBUpdateFrm->Label2->text(); }
    QString countLabel() const { return DBUpdateFrm->Label1->text(); }

    // The first candidate the main window shows for a file starting with text.
    QString identify(const QByteArray& text) {
        // The file is the text followed by 64 bytes of 0x01, so a match rests on the leading text.
        // The table is read only after no analysis thread is active.
        const QString file = path("sample.bin");
        writeFile(file, text + QByteArray(64, '\x01'));
        MainFrm->Edit1->setText(file);
        MainFrm->Button2Click();
        EXPECT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }));
        return MainFrm->cxTreeList1->rowCount()
                   ? MainFrm->cxTreeList1->cell(0, ResultTable::FileType)
                   : QString();
    }

    // A failed update must leave all of these on the old count: the package bytes, DefsNum, the
    // main window's status panel and the dialog's count label.
    void expectUnchanged(const QByteArray& package, const QString& count) {
        EXPECT_EQ(readFile(path("defs.qpk")), package);
        EXPECT_EQ(DefsNum, count);
        EXPECT_EQ(MainFrm->StatusPanel0->text(),
                  QStringLiteral("数据库：") + count + QStringLiteral("个文件类型"));
        EXPECT_EQ(countLabel(), QStringLiteral("当前数据库的索引数：") + count);
    }

    // Entries whose names start with .db_update are staging left in the program folder, and both
    // finished and failed updates are expected to leave none.
    QStringList leftOverStagingFolders() const {
        return QDir(folder).entryList({QStringLiteral(".db_update*")},
                                      QDir::AllEntries | QDir::Hidden);
    }
};

} // namespace

// The dialog is shown modally from the menu, so its checks run from a zero-delay timer inside the
// modal loop. Clicking 返回 closes it, which lets trigger return.
TEST_F(DBUpdateTest, DialogLayoutShownModallyFromTheMenu) {
    start(2);
    ASSERT_NE(DBUpdateFrm, nullptr);
    EXPECT_EQ(DBUpdateFrm->parent(), MainFrm);
    EXPECT_FALSE(DBUpdateFrm->isVisible());
    // Created with the design text; every show puts the loaded count there.
    EXPECT_EQ(countLabel(), QStringLiteral("当前数据库索引数："));

    bool checked = false;
    // Besides position and text, the checks fix the dialog at 382 by 209 with equal minimum and
    // maximum sizes and no minimize or maximize button, so it cannot be resized.
    QTimer::singleShot(0, DBUpdateFrm, [&] {
        EXPECT_TRUE(DBUpdateFrm->isVisible());
        EXPECT_TRUE(DBUpdateFrm->isModal());
        EXPECT_EQ(DBUpdateFrm->windowTitle(), QStringLiteral("数据库在线更新"));
        EXPECT_EQ(DBUpdateFrm->size(), QSize(382, 209));
        EXPECT_EQ(DBUpdateFrm->minimumSize(), DBUpdateFrm->maximumSize());
        EXPECT_FALSE(DBUpdateFrm->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(DBUpdateFrm->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(DBUpdateFrm->GroupBox1->geometry(), QRect(8, 8, 369, 193));
        EXPECT_TRUE(DBUpdateFrm->GroupBox1->title().isEmpty());
        EXPECT_EQ(DBUpdateFrm->Label1->pos(), QPoint(24, 24));
        EXPECT_EQ(countLabel(), QStringLiteral("当前数据库的索引数：2"));
        EXPECT_EQ(DBUpdateFrm->ProgressBar1->geometry(), QRect(24, 64, 313, 17));
        EXPECT_EQ(DBUpdateFrm->Label2->pos(), QPoint(24, 96));
        EXPECT_EQ(status(), QString());
        EXPECT_EQ(DBUpdateFrm->Button1->geometry(), QRect(40, 136, 75, 25));
        EXPECT_EQ(DBUpdateFrm->Button1->text(), QStringLiteral("检测并更新"));
        EXPECT_EQ(DBUpdateFrm->Button2->geometry(), QRect(240, 136, 75, 25));
        EXPECT_EQ(DBUpdateFrm->Button2->text(), QStringLiteral("返回"));
        checked = true;
        QTest::mouseClick(DBUpdateFrm->Button2, Qt::LeftButton);
    });
    MainFrm->N3->trigger(); // returns when "返回" has closed it
    EXPECT_TRUE(checked);
    EXPECT_FALSE(DBUpdateFrm->isVisible());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The archive is fetched only when the text between the markers is a plain decimal greater than
// the local count. A leading space or a comma stops the update. 10^18 still fits a signed 64-bit
// value while 10^19 does not.
TEST_F(DBUpdateTest, RunsOnlyWhenThePublishedCountIsHigher) {
    const struct {
        int local;
        QByteArray page;
        bool runs;
    } cases[] = {
        {5123, countPage("5124"), true},
        {9999, countPage("10000"), true},
        {5123, countPage("5123"), false},
        {5123, countPage(" 5124"), false},
        {5123, countPage("5,124"), false},
        {5123, "<html>Definitions: 5124<!-- MKHP --></html>", false},
        {5123, countPage("1000000000000000000"), true},   // 19 digits are read
        {5123, countPage("10000000000000000000"), false}, // 20 are not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.constData());
        // Each case has its own server, and its host is written as DefsHost before the windows are
        // created, so the job contacts that server.
        TestHttpServer site;
        writeFile(path("config.ini"), "[Online]\r\nDefsHost=" + site.hostSetting().toLatin1() +
                                          "\r\n[Ver]\r\nVerCHK=0\r\n");
        site.route("/soft-trid-e.html", TestResponse::ok(c.page));
        start(c.local);
        EXPECT_EQ(DefsNum, QString::number(c.local));
        runUpdate();
        const bool downloaded = site.requestedPaths().contains("/download/triddefs.zip");
        EXPECT_EQ(downloaded, c.runs);
        // No archive route exists, so a run that downloads ends in the one failure box. A run that
        // stops shows the already-current status and no box.
        if (c.runs) {
            // Nothing is published there, so the download fails.
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, kDownloadFailed);
        } else {
            EXPECT_EQ(status(), kCurrent);
            EXPECT_TRUE(boxes.boxes().isEmpty());
        }
        boxes.clear();
        // The windows are destroyed so that the next case creates them afresh from its own package
        // and config.
        destroyWindows();
    }
}

// The page answer sets a cookie. The page request itself carries none, while the archive request
// and the page request of a later check send it back.
TEST_F(DBUpdateTest, RequestsCarryTheirHeadersAndKeepCookiesForTheRun) {
    start(2);
    server.route("/soft-trid-e.html",
                 TestResponse::ok(countPage("3"), true, "Set-Cookie: visit=abc123; Path=/\r\n"));
    runUpdate(); // the archive is missing: 404
    // There are two request heads: the page, then the archive, which the server answers with 404
    // as it has no route for it.
    ASSERT_EQ(server.requestHeads().size(), 2);
    const QByteArray page = server.requestHeads()[0];
    EXPECT_TRUE(page.startsWith("GET /soft-trid-e.html HTTP/1.1\r\n")) << page.constData();
    const QList<QByteArray> lines = page.split('\n');
    // Each header line is trimmed of its CR and compared without regard to case.
    const auto hasLine = [](const QList<QByteArray>& ls, const QByteArray& want) {
        for (const QByteArray& l : ls)
            if (l.trimmed().compare(want, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(hasLine(lines, "Host: " + server.hostSetting().toLatin1())) << page.constData();
    EXPECT_TRUE(hasLine(lines, "User-Agent: Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_TRUE(hasLine(lines, "Accept: text/html, */*"));
    EXPECT_TRUE(hasLine(lines, "Content-Type: text/html"));
    EXPECT_FALSE(page.contains("Cookie: visit"));
    const QByteArray archive = server.requestHeads()[1];
    EXPECT_TRUE(archive.startsWith("GET /download/triddefs.zip HTTP/1.1\r\n"));
    EXPECT_TRUE(hasLine(archive.split('\n'), "Cookie: visit=abc123")) << archive.constData();

    // A later check of the same run still sends it.
    boxes.clear();
    runUpdate();
    ASSERT_EQ(server.requestHeads().size(), 4);
    EXPECT_TRUE(hasLine(server.requestHeads()[2].split('\n'), "Cookie: visit=abc123"));
}

// A stale db_tmp.zip of 100000 bytes, longer than the new archive, is in place before the run. The
// run must still install and then remove the file.
TEST_F(DBUpdateTest, FinishedUpdateInstallsReloadsAndIsUsedByTheNextAnalysis) {
    start(2);
    const QByteArray oldPackage = readFile(path("defs.qpk"));
    EXPECT_EQ(identify("QG2;"), QString()); // not in the loaded package
    boxes.clear();                          // the analysis said so
    const QByteArray newPackage = generatedPackage(3);
    const PublishedSite site = publishPackage(newPackage);
    serveSite(site);
    writeFile(path("db_tmp.zip"), QByteArray(100000, 'x')); // a leftover, longer than the new one

    DBUpdateFrm->show();
    runUpdate();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(DefsNum, QStringLiteral("3"));
    EXPECT_EQ(MainFrm->StatusPanel0->text(), QStringLiteral("数据库：3个文件类型"));
    EXPECT_EQ(countLabel(), QStringLiteral("当前数据库的索引数：3"));
    // The bar's maximum is the archive length, and the bar ends full.
    EXPECT_EQ(DBUpdateFrm->ProgressBar1->maximum(), site.archive.size());
    EXPECT_EQ(DBUpdateFrm->ProgressBar1->value(), site.archive.size());
    EXPECT_NE(readFile(path("defs.qpk")), oldPackage);
    EXPECT_EQ(readFile(path("defs.qpk")), newPackage);
    EXPECT_FALSE(QFile::exists(path("db_tmp.zip")));
    EXPECT_TRUE(leftOverStagingFolders().isEmpty());
    // The installed package carries no execute bit for owner, group or others.
    EXPECT_FALSE(QFile::permissions(path("defs.qpk")) &
                 (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    // QG2; is recognised only by the new package, so this shows the library was reloaded, not just
    // the file replaced.
    EXPECT_EQ(identify("QG2;"), QStringLiteral("Generated type 2"));

    // A later show keeps the status line and shows the new count.
    DBUpdateFrm->hide();
    // Showing the dialog again refreshes the count but keeps the status line the last run left.
    DBUpdateFrm->show();
    EXPECT_EQ(countLabel(), QStringLiteral("当前数据库的索引数：3"));
    EXPECT_EQ(status(), kDone);
}

// Each case serves the page and then fails the archive in a different way. Each must end in
// exactly one box with the same text, caption and flags, while the package and count stay as they
// were.
TEST_F(DBUpdateTest, FailedDownloadShowsOneBoxAndKeepsWhatArrived) {
    const QByteArray body(1000, 'z');
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
    TestResponse cut;
    // cut declares 1000 bytes, sends 400 and ends. stalled sends the same 400 and then stays
    // silent, so the job can end only on a time-out.
    cut.bytes = head + body.left(400);
    TestResponse stalled = cut;
    stalled.stall = true;
    const struct {
        const char* name;
        TestResponse archive;
        bool refuseAfterPage;
        QByteArray kept;
        QString status;
    } cases[] = {
        {"connection refused", {}, true, {}, {}},
        {"404", TestResponse::status(404, "Not Found"), false, {}, {}},
        {"redirect",
         TestResponse::status(302, "Found", "Location: /elsewhere.zip\r\n"),
         false,
         {},
         {}},
        {"body cut short", cut, false, body.left(400), QStringLiteral("正在下载...400/1000")},
        {"server stops answering", stalled, false, body.left(400),
         QStringLiteral("正在下载...400/1000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer site;
        writeFile(path("config.ini"), "[Online]\r\nDefsHost=" + site.hostSetting().toLatin1() +
                                          "\r\n[Ver]\r\nVerCHK=0\r\n");
        TestResponse page = TestResponse::ok(countPage("3"));
        // After serving the page the server stops listening, so the archive request is refused.
        page.stopListening = c.refuseAfterPage;
        site.route("/soft-trid-e.html", page);
        site.route("/download/triddefs.zip", c.archive);
        site.route("/elsewhere.zip", TestResponse::ok(publishPackage(generatedPackage(3)).archive));
        // The stale text is replaced by whatever arrived: nothing for the cases that fail before
        // the body, and the first 400 bytes for the cut and stalled cases.
        writeFile(path("db_tmp.zip"), "left over from before");
        start(2);
        DBUpdateFrm->show();
        const QByteArray package = readFile(path("defs.qpk"));
        runUpdate();
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, kDownloadFailed);
        EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(boxes.boxes()[0].flags, kBoxFlags);
        EXPECT_TRUE(QFile::exists(path("db_tmp.zip")));
        EXPECT_EQ(readFile(path("db_tmp.zip")), c.kept);
        if (!c.status.isEmpty()) {
            EXPECT_EQ(status(), c.status);
        }
        // The redirect target is served but never requested, so a 302 ends in failure instead of
        // being followed.
        EXPECT_FALSE(site.requestedPaths().contains("/elsewhere.zip"));
        expectUnchanged(package, QStringLiteral("2"));
        boxes.clear();
        destroyWindows();
    }
}

// A folder named db_tmp.zip stops the temporary file from being created. The job ends without a
// box after only the page request, and the status stays at the message that an update was found.
TEST_F(DBUpdateTest, TemporaryFileThatCannotBeCreatedEndsQuietlyBeforeTheDownload) {
    start(2);
    const QByteArray package = readFile(path("defs.qpk"));
    ASSERT_TRUE(QDir().mkdir(path("db_tmp.zip")));
    server.route("/soft-trid-e.html", TestResponse::ok(countPage("3")));
    server.route("/download/triddefs.zip",
                 TestResponse::ok(publishPackage(generatedPackage(3)).archive));
    DBUpdateFrm->show();
    runUpdate();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("检测完成，发现数据库可更新，开始进行在线更新..."));
    EXPECT_EQ(server.requestedPaths(), QList<QByteArray>{"/soft-trid-e.html"});
    expectUnchanged(package, QStringLiteral("2"));
}

// The archive replaces all 100000 stale bytes, so none of the old tail remains. The failed
// extraction stops at the extracting status with no box and no staging left.
TEST_F(DBUpdateTest, UnreadableArchiveEndsQuietlyWithTheTemporaryFileHoldingExactlyTheNewBytes) {
    start(2);
    const QByteArray package = readFile(path("defs.qpk"));
    server.route("/soft-trid-e.html", TestResponse::ok(countPage("3")));
    server.route("/download/triddefs.zip", TestResponse::ok("this is not a ZIP archive"));
    writeFile(path("db_tmp.zip"), QByteArray(100000, 'x'));
    DBUpdateFrm->show();
    runUpdate();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(), kExtracting);
    EXPECT_EQ(readFile(path("db_tmp.zip")), QByteArray("this is not a ZIP archive"));
    EXPECT_TRUE(leftOverStagingFolders().isEmpty());
    expectUnchanged(package, QStringLiteral("2"));
}

// Without a Content-Length the total is 0, so the status and the bar stay at 0/0 while bytes
// arrive. A stall then counts as a failure and keeps the 300 bytes.
TEST_F(DBUpdateTest, ResponseWithoutALengthCountsZeroOfZero) {
    start(2);
    server.route("/soft-trid-e.html", TestResponse::ok(countPage("3"), false));
    // Without a declared length: some bytes, then silence until the time-out.
    TestResponse stalled = TestResponse::ok(QByteArray(300, 'q'), false);
    stalled.stall = true;
    server.route("/download/triddefs.zip", stalled);
    DBUpdateFrm->show();
    runUpdate();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(status(), QStringLiteral("正在下载...0/0"));
    EXPECT_EQ(DBUpdateFrm->ProgressBar1->maximum(), 0);
    EXPECT_EQ(DBUpdateFrm->ProgressBar1->value(), 0);
    EXPECT_EQ(readFile(path("db_tmp.zip")), QByteArray(300, 'q'));

    // Ended by the server closing the connection, the same body is complete.
    boxes.clear();
    // The same kind of body ended by the server closing the connection is taken as complete and is
    // installed.
    server.route("/download/triddefs.zip",
                 TestResponse::ok(publishPackage(generatedPackage(3)).archive, false));
    runUpdate();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(DefsNum, QStringLiteral("3"));
}

// The archive mixes the package under nested folders, an entry with an executable mode, one
// climbing out with ../, a folder entry, a file whose local copy is read-only, library and program
// binaries, and an entry named "..". Entries land in the program folder under their last name part
// and without execute bits. Binaries, the existing executable and the read-only file are left
// alone, and no folder is made.
TEST_F(DBUpdateTest, EntriesLandAsPlainFilesAndProgramCodeIsNeverWritten) {
    start(2);
    writeFile(path("quarvex"), "the installed program");
    // The existing executable keeps its owner execute bit, and notes.txt is made read-only so the
    // update must skip it.
    QFile::setPermissions(path("quarvex"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(path("notes.txt"), "old notes");
    QFile::setPermissions(path("notes.txt"), QFile::ReadOwner | QFile::ReadGroup);
    const QByteArray newPackage = generatedPackage(3);
    server.route("/soft-trid-e.html", TestResponse::ok(countPage("3")));
    server.route("/download/triddefs.zip", TestResponse::ok(zipArchive({
                                               {"pkg/v3/defs.qpk", newPackage},
                                               {"docs/readme.txt", "read me", 0100755},
                                               {"../escape.txt", "escaped?"},
                                               {"sub/", {}, 040755},
                                               {"notes.txt", "new notes"},
                                               {"other.txt", "other"},
                                               {"helper.DLL", "MZ"},
                                               {"setup.exe", "MZ"},
                                               {"libhelper.so", "\x7f"
                                                                "ELF"},
                                               {"libhelper.so.2", "\x7f"
                                                                  "ELF"},
                                               {"libtridlib.so", "\x7f"
                                                                 "ELF"},
                                               {"quarvex", "\x7f"
                                                           "ELF replaced"},
                                               {"..", "dots"},
                                           })));
    runUpdate();
    EXPECT_EQ(status(), kDone);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(readFile(path("defs.qpk")), newPackage);
    EXPECT_EQ(DefsNum, QStringLiteral("3"));
    EXPECT_EQ(readFile(path("readme.txt")), QByteArray("read me"));
    EXPECT_FALSE(QFile::permissions(path("readme.txt")) &
                 (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_EQ(readFile(path("escape.txt")), QByteArray("escaped?"));
    // escape.txt lands inside the program folder, not in the folder above it.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../escape.txt")));
    EXPECT_EQ(readFile(path("other.txt")), QByteArray("other"));
    EXPECT_EQ(readFile(path("notes.txt")), QByteArray("old notes")); // read-only: skipped
    EXPECT_EQ(readFile(path("quarvex")), QByteArray("the installed program"));
    for (const char* absent : {"pkg", "docs", "sub", "v3", "helper.DLL", "setup.exe",
                               "libhelper.so", "libhelper.so.2", "libtridlib.so"})
        EXPECT_FALSE(QFileInfo::exists(path(absent))) << absent;
    EXPECT_FALSE(QFile::exists(path("db_tmp.zip")));
    EXPECT_TRUE(leftOverStagingFolders().isEmpty());
}

// A byte in the middle of the package is XORed with 0x5a. The update must show a box beginning
// 数据库更新失败, install none of the other entries, and put the library back on the package in use with
// 2 definitions.
TEST_F(DBUpdateTest, DamagedPackageInTheArchiveLeavesTheOldOneInUse) {
    start(2);
    const QByteArray oldPackage = readFile(path("defs.qpk"));
    QByteArray damaged = generatedPackage(3);
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5a);
    server.route("/soft-trid-e.html", TestResponse::ok(countPage("3")));
    server.route("/download/triddefs.zip", TestResponse::ok(zipArchive({
                                               {"defs.qpk", damaged},
                                               {"other.txt", "other"},
                                           })));
    DBUpdateFrm->show();
    runUpdate();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("数据库更新失败")))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(boxes.boxes()[0].flags, kBoxFlags);
    EXPECT_NE(status(), kDone);
    expectUnchanged(oldPackage, QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(path("other.txt"))); // nothing of it is installed
    EXPECT_TRUE(leftOverStagingFolders().isEmpty());
    // The library is back on the package in use.
    EXPECT_EQ(identify("QG1;"), QStringLiteral("Generated type 1"));
    EXPECT_EQ(TrIDGetInfo(TRID_GET_DEFSNUM, 0), 2);
}

// The broken entry comes after defs.qpk and first.txt, yet first.txt is never written. Nothing is
// installed until every entry has been read whole.
TEST_F(DBUpdateTest, EntryThatCannotBeReadWholeLeavesEveryFileAsItWas) {
    start(2);
    DBUpdateFrm->show();
    const QByteArray oldPackage = readFile(path("defs.qpk"));
    writeFile(path("notes.txt"), "old notes");
    // Stored, not deflated, so one flipped byte of the content only breaks
    // its checksum, which is known once the entry has been read to its end.
    const QByteArray notes = "new notes " + QByteArray(200000, 'n');
    QByteArray archive = zipArchive(
        {{"defs.qpk", generatedPackage(3)}, {"first.txt", "first"}, {"notes.txt", notes}}, true);
    // The last content byte of the stored notes entry is changed, which only its checksum reveals.
    const qsizetype at = archive.indexOf(notes);
    ASSERT_GT(at, 0);
    archive[at + notes.size() - 1] = 'X';
    server.route("/soft-trid-e.html", TestResponse::ok(countPage("3")));
    server.route("/download/triddefs.zip", TestResponse::ok(archive));
    runUpdate();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(), kExtracting);
    EXPECT_EQ(readFile(path("notes.txt")), QByteArray("old notes"));
    EXPECT_FALSE(QFile::exists(path("first.txt")));
    // No box is shown, the status stays at extracting, and the downloaded archive is kept in
    // db_tmp.zip.
    EXPECT_EQ(readFile(path("db_tmp.zip")), archive);
    EXPECT_TRUE(leftOverStagingFolders().isEmpty());
    expectUnchanged(oldPackage, QStringLiteral("2"));
}

// The 9999-definition archive is sent in 12 pieces, 60 ms apart, while a 5 ms timer samples the
// bar during the job. At least one sample must show a partial value together with the status
// 正在下载...value/maximum, and the bar must have been painted, so the window keeps running during the
// transfer.
TEST_F(DBUpdateTest, ProgressMovesAndTheDialogRepaintsWhileTheTransferRuns) {
    start(5123);
    const PublishedSite site = publishPackage(generatedPackage(9999));
    ASSERT_GT(site.archive.size(), 20000);
    server.route("/soft-trid-e.html", TestResponse::ok(site.page));
    TestResponse trickle = TestResponse::ok(site.archive);
    trickle.pieces = 12;
    trickle.pieceDelayMs = 60;
    server.route("/download/triddefs.zip", trickle);

    DBUpdateFrm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(DBUpdateFrm));
    struct Sample {
        int value, maximum;
        QString status;
    };
    QList<Sample> samples;
    int paints = 0;
    // Counts the paint events that reach the bar, and returns false so every event still goes on
    // to the bar.
    struct PaintCounter : QObject {
        int* paints;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    DBUpdateFrm->ProgressBar1->installEventFilter(&counter);
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (TDBUpdateThd::activeCount() > 0)
            samples.append({DBUpdateFrm->ProgressBar1->value(),
                            DBUpdateFrm->ProgressBar1->maximum(), status()});
    });
    sampler.start(5);
    paints = 0;
    runUpdate();
    sampler.stop();
    DBUpdateFrm->ProgressBar1->removeEventFilter(&counter);

    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(DefsNum, QStringLiteral("9999"));
    bool midway = false;
    for (const Sample& s : samples)
        if (s.maximum == site.archive.size() && s.value > 0 && s.value < s.maximum &&
            s.status == QStringLiteral("正在下载...%1/%2").arg(s.value).arg(s.maximum))
            midway = true;
    EXPECT_TRUE(midway) << samples.size() << " samples";
    EXPECT_GT(paints, 0);
}

// N3Click shows the dialog modally. Inside its loop the button is clicked, and a 2 ms poll closes
// the dialog once the status shows download progress while the job is still active.
TEST_F(DBUpdateTest, ClosingTheDialogDuringADownloadLetsTheJobFinish) {
    start(2);
    const PublishedSite site = publishPackage(generatedPackage(3));
    serveSlowSite(site, 150);

    bool closedMidway = false;
    QTimer::singleShot(0, DBUpdateFrm, [&] {
        QTest::mouseClick(DBUpdateFrm->Button1, Qt::LeftButton);
        // Close as soon as the download shows progress; the job goes on.
        auto* poll = new QTimer(DBUpdateFrm);
        QObject::connect(poll, &QTimer::timeout, DBUpdateFrm, [&, poll] {
            if (!status().startsWith(QStringLiteral("正在下载...")))
                return;
            // The poll deletes itself at the first match, so the dialog is closed only once.
            poll->deleteLater();
            closedMidway = TDBUpdateThd::activeCount() > 0;
            QTest::mouseClick(DBUpdateFrm->Button2, Qt::LeftButton);
        });
        poll->start(2);
    });
    MainFrm->N3Click();
    EXPECT_FALSE(DBUpdateFrm->isVisible());
    EXPECT_TRUE(closedMidway);
    // The job outlives the closed dialog. Waiting lets it finish and install the count of 3.
    waitForJobs();
    EXPECT_EQ(DefsNum, QStringLiteral("3"));
    EXPECT_EQ(MainFrm->StatusPanel0->text(), QStringLiteral("数据库：3个文件类型"));

    // Shown again: the new count and the last status.
    QTimer::singleShot(0, DBUpdateFrm, [&] {
        EXPECT_EQ(countLabel(), QStringLiteral("当前数据库的索引数：3"));
        EXPECT_EQ(status(), kDone);
        DBUpdateFrm->Button2Click();
    });
    MainFrm->N3Click();
}

// Exiting the application during the download makes the event loops return. A second exec then
// lets the pending events run, and the update must still finish with no box.
TEST_F(DBUpdateTest, QuitRequestedDuringTheDownloadLetsTheUpdateFinish) {
    start(2);
    DBUpdateFrm->show();
    const PublishedSite site = publishPackage(generatedPackage(3));
    serveSlowSite(site, 100);

    // The main window closed while the update dialog is hidden: the program
    // is told to quit, which makes every event loop return.
    bool quitMidway = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // quitMidway makes the poll request an exit only once.
        if (quitMidway || !status().startsWith(QStringLiteral("正在下载...")))
            return;
        quitMidway = true;
        QCoreApplication::exit(0);
    });
    poll.start(2);
    runUpdate();
    poll.stop();
    // Let the quit run its course, as the program's main loop would.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    EXPECT_TRUE(quitMidway);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(DefsNum, QStringLiteral("3"));
}
