// Hostile inputs as the user meets them in the program's windows: the start
// with a bad config.ini and the settings dialog's OK, analyses saving into a
// bad log.txt and the clear-log command, a read-only program folder, files to
// analyse that are no files, and paths no one types every day.
#include "tests/app/AppFixture.h"

#include "digest/Md5Thd.h"
#include "identify/LogFile.h"
#include "platform/InstanceChannel.h"
#include "platform/Profile.h"
#include "settings/GlobalPara.h"
#include "tests/support/FileSystemTraps.h"
#include "tests/support/TestImages.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <atomic>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QByteArray kConfig =
    "[General]\r\nOutMax=7\r\nAnalyzeMD5=1\r\n[Log]\r\nAutoSave=1\r\nMaxSize="
    "1024\r\n[Ver]\r\nVerCHK=0\r\n";
const QString kNotAFile = QStringLiteral("文件的MD5值：无法计算（不是普通文件）");

class HostileAppTest : public AppFixture {
public:                   // the case tables lay files out through it
    traps::Mounts mounts; // undone after the windows end, before the folder goes

    // Ends the windows of one case and empties the folder for the next.
    void nextCase() {
        waitFor([] { return TAnalyzeThd::activeCount() == 0; });
        destroyWindows();
        mounts.clear();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile::copy(builtFile("defs.qpk"), folder + QStringLiteral("defs.qpk"));
        boxes.clear();
    }

    bool fullDisk(const QList<QPair<QString, QByteArray>>& files) {
        const QByteArray defs = readFile(folder + QStringLiteral("defs.qpk"));
        if (!traps::mountTmpfs(dir.path(), 1024))
            return false;
        mounts << dir.path();
        writeFile(folder + QStringLiteral("defs.qpk"), defs);
        for (const auto& [name, bytes] : files)
            writeFile(folder + name, bytes);
        return traps::fillUp(dir.path());
    }

    bool mkfifo(const QString& path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }

    QStringList boxTexts() const {
        QStringList out;
        for (const RecordedBox& b : boxes.boxes())
            out << b.text;
        return out;
    }
};

struct ConfigCase {
    const char* name;
    std::function<bool(HostileAppTest&, const QString& ini)> make;
    QString outMax; // in the settings dialog after the start
    bool okRefused; // OK shows "Unable to write to <path>" and keeps the dialog open
};

} // namespace

TEST_F(HostileAppTest, ConfigIniAtStartAndAtOk) {
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    auto put = [](const QByteArray& bytes) {
        return [bytes](HostileAppTest&, const QString& ini) {
            writeFile(ini, bytes);
            return true;
        };
    };
    const QByteArray longLine = kConfig + ";" + QByteArray(1000 * 1000, 'c') + "\r\n";
    const ConfigCase cases[] = {
        {"random bytes", put(random), "5", false},
        {"50 MB", put(kConfig + QByteArray(50 * 1024 * 1024, ' ')), "5", true},
        {"a 1 MB line", put(longLine), "7", false},
        {"1 MB lines past the limit", put(longLine + longLine), "5", true},
        {"a folder", [](HostileAppTest&, const QString& ini) { return QDir().mkdir(ini); }, "5",
         true},
        {"read-only",
         [](HostileAppTest& t, const QString& ini) {
             writeFile(ini, kConfig);
             t.mounts << ini;
             return traps::makeReadOnly(ini);
         },
         "7", true},
        {"a FIFO", [](HostileAppTest& t, const QString& ini) { return t.mkfifo(ini); }, "5", true},
        {"a link to /dev/zero",
         [](HostileAppTest&, const QString& ini) {
             return QFile::link(QStringLiteral("/dev/zero"), ini);
         },
         "5", true},
        {"on a full disk",
         [](HostileAppTest& t, const QString&) {
             return t.fullDisk({{QStringLiteral("config.ini"), kConfig}});
         },
         "7", true},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = configFilePath();
        if (!c.make(*this, ini)) {
            std::printf("[ SKIPPED  ] config.ini %s: not possible here\n", c.name);
            nextCase();
            continue;
        }
        const QByteArray before = traps::fingerprint(ini);
        createWindows(); // must neither hang nor read without end
        EXPECT_EQ(ConfigFrm->Edit1->text(), c.outMax);
        ConfigFrm->open();
        ConfigFrm->Button2->click();
        if (c.okRefused) {
            ASSERT_EQ(boxTexts(), QStringList{QStringLiteral("Unable to write to ") + ini});
            EXPECT_TRUE(boxes.boxes()[0].flags & MB::ICONSTOP);
            EXPECT_TRUE(ConfigFrm->isVisible());
            EXPECT_EQ(traps::fingerprint(ini), before);
        } else {
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(ConfigFrm->isVisible());
            EXPECT_EQ(
                getProfileString(QStringLiteral("General"), QStringLiteral("OutMax"), {}, ini),
                c.outMax);
        }
        ConfigFrm->reject();
        nextCase();
    }
}

struct LogCase {
    const char* name;
    std::function<bool(HostileAppTest&, const QString& log)> make;
    bool clearWorks; // the clear-log command empties it
};

TEST_F(HostileAppTest, LogTxtAtSaveAndAtClear) {
    // Two pages all but two bytes: a record does not fit in what is left.
    const QByteArray old = QByteArray(8188, 'o') + "\r\n";
    const LogCase cases[] = {
        {"a folder", [](HostileAppTest&, const QString& log) { return QDir().mkdir(log); }, false},
        {"read-only",
         [old](HostileAppTest& t, const QString& log) {
             writeFile(log, old);
             t.mounts << log;
             return traps::makeReadOnly(log);
         },
         false},
        {"a FIFO", [](HostileAppTest& t, const QString& log) { return t.mkfifo(log); }, false},
        {"on a full disk",
         [old](HostileAppTest& t, const QString&) {
             return t.fullDisk({{QStringLiteral("log.txt"), old}});
         },
         true},
    };
    // Outside the program folder, which may become a full disk.
    const QString png = QDir::tempPath() +
                        QStringLiteral("/hostile-%1.png").arg(QCoreApplication::applicationPid());
    writeFile(png, pngBytes());
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(kConfig);
        const QString log = logFilePath();
        if (!c.make(*this, log)) {
            std::printf("[ SKIPPED  ] log.txt %s: not possible here\n", c.name);
            nextCase();
            continue;
        }
        const QByteArray before = traps::fingerprint(log);
        createWindows();
        analyze(png); // a pipe held the window here, waiting for a reader
        EXPECT_TRUE(MainFrm->Memo1->toPlainText().endsWith(QStringLiteral("分析完成！")));
        EXPECT_TRUE(MainFrm->Button2->isEnabled());
        EXPECT_TRUE(boxTexts().isEmpty()); // a failed save ends the job quietly
        EXPECT_EQ(traps::fingerprint(log), before);

        MainFrm->C1->trigger();
        ASSERT_EQ(boxes.boxes().size(), 1);
        if (c.clearWorks) {
            EXPECT_EQ(boxTexts()[0], QStringLiteral("日志已清空！"));
            EXPECT_EQ(readFile(log, "<missing>"), QByteArray());
        } else {
            EXPECT_TRUE(boxTexts()[0].contains(log)) << boxTexts()[0].toStdString();
            EXPECT_TRUE(boxes.boxes()[0].flags & MB::ICONSTOP);
            EXPECT_EQ(traps::fingerprint(log), before);
        }
        nextCase();
    }
    QFile::remove(png);
}

TEST_F(HostileAppTest, ReadOnlyProgramFolder) {
    // A program folder that cannot be written sends every write to the
    // user's own folder; the program folder is left as it was.
    const QByteArray defs = readFile(folder + QStringLiteral("defs.qpk"));
    if (!traps::mountTmpfs(dir.path(), 4096))
        GTEST_SKIP() << "no tmpfs can be mounted here";
    mounts << dir.path();
    writeFile(folder + QStringLiteral("defs.qpk"), defs);
    writeConfig(kConfig);
    ASSERT_TRUE(traps::remountReadOnly(dir.path()));
    QTemporaryDir home;
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString userFolder = home.path() + QStringLiteral("/quarvex/");

    createWindows();
    EXPECT_EQ(configFilePath(), userFolder + QStringLiteral("config.ini"));
    EXPECT_EQ(ConfigFrm->Edit1->text(), QStringLiteral("5")); // the user's own settings
    EXPECT_GT(DefsNum.toInt(), 0);
    const QString png = QDir::tempPath() +
                        QStringLiteral("/hostile-%1.png").arg(QCoreApplication::applicationPid());
    writeFile(png, pngBytes());
    analyze(png);
    QFile::remove(png);
    EXPECT_TRUE(MainFrm->Memo1->toPlainText().endsWith(QStringLiteral("分析完成！")));
    EXPECT_GT(MainFrm->cxTreeList1->rowCount(), 0);
    EXPECT_EQ(logFilePath(), userFolder + QStringLiteral("log.txt"));
    EXPECT_TRUE(QFile::exists(logFilePath()));

    MainFrm->N6->trigger();
    ConfigFrm->open();
    ConfigFrm->Button2->click();
    ConfigFrm->reject();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(readFile(configFilePath()).contains("OnTop"));
    EXPECT_EQ(readFile(folder + QStringLiteral("config.ini")), kConfig);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              2);
    if (oldXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldXdg);
}

TEST_F(HostileAppTest, FilesToAnalyseThatAreNoFiles) {
    writeConfig(kConfig);
    createWindows();
    const QString fifo = folder + QStringLiteral("fifo");
    ASSERT_TRUE(mkfifo(fifo));
    const QString zero = folder + QStringLiteral("zero");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString sub = folder + QStringLiteral("sub");
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString loop = folder + QStringLiteral("loop");
    ASSERT_TRUE(QFile::link(loop, loop));

    // Pipes, devices and folders are analysed without waiting for a writer
    // or reading without end; the band says no digest is coming.
    for (const QString& path : {fifo, zero, sub}) {
        SCOPED_TRACE(path.toStdString());
        boxes.clear();
        analyze(path);
        ASSERT_TRUE(waitFor([] { return MainFrm->CurMd5Thd && MainFrm->CurMd5Thd->isFinished(); }));
        waitFor([&] { return MainFrm->cxTreeList1->bandCaption() == kNotAFile; }, 5000);
        EXPECT_EQ(MainFrm->cxTreeList1->bandCaption(), kNotAFile);
        EXPECT_FALSE(MainFrm->MD5M1->isEnabled());
        EXPECT_TRUE(MainFrm->Button2->isEnabled());
        EXPECT_TRUE(
            MainFrm->Memo1->toPlainText().contains(QStringLiteral("正在加载目标文件“") + path));
    }
    // A link that leads back to itself names no file.
    boxes.clear();
    analyze(loop);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("找不到此文件！")});
}

TEST_F(HostileAppTest, UnusualPathsAreAnalysedAndHandedOverWhole) {
    writeConfig(kConfig);
    createWindows();
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.claim());
    ASSERT_TRUE(channel.listen([](const QString& path) { MainFrm->AnalyzeFileMessage(path); }));

    // A line break in a name; a path of 4,000 characters through 20 folders.
    const QString newline = folder + QStringLiteral("two\nlines.png");
    writeFile(newline, pngBytes());
    QString deep = folder;
    while (deep.size() < 3800)
        deep += QString(180, QLatin1Char('d')) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(deep));
    deep += QString(4000 - deep.size() - 4, QLatin1Char('f')) + QStringLiteral(".png");
    ASSERT_EQ(deep.size(), 4000);
    writeFile(deep, pngBytes());
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(pngBytes(), QCryptographicHash::Md5).toHex());

    for (const QString& path : {newline, deep}) {
        SCOPED_TRACE(path.left(80).toStdString());
        for (bool handedOver : {false, true}) {
            boxes.clear();
            MainFrm->Memo1->clear();
            if (handedOver) {
                std::atomic<bool> done{false}, taken{false};
                QThread* later = QThread::create([&] {
                    taken = sendPathToFirstInstance(folder, path, 5000);
                    done = true;
                });
                later->start();
                ASSERT_TRUE(waitFor([&] { return done.load(); }));
                later->wait();
                delete later;
                EXPECT_TRUE(taken);
                ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }));
            } else {
                analyze(path);
            }
            EXPECT_EQ(MainFrm->Edit1->text(), path);
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
            EXPECT_GT(MainFrm->cxTreeList1->rowCount(), 0);
            ASSERT_TRUE(waitFor([] { return MainFrm->MD5M1->isEnabled(); }));
            EXPECT_EQ(FileMD5, md5);
        }
    }
    EXPECT_TRUE(readFile(logFilePath()).contains(QFile::encodeName(deep)));
}

TEST_F(HostileAppTest, NameThatIsNoUtf8EndsInAnAnalysisOrAClearRefusal) {
    writeConfig(kConfig);
    createWindows();
    // A name whose bytes are not UTF-8, as another system may have written it.
    const QByteArray raw = QFile::encodeName(folder) + "bad\xff\xfe.png";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray png = pngBytes();
    ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
    ::close(fd);

    analyze(QFile::decodeName(raw));
    // Either the file is reached, or the user is told it cannot be found;
    // never a crash, a hang or another file.
    if (boxTexts().isEmpty()) {
        EXPECT_TRUE(MainFrm->Memo1->toPlainText().endsWith(QStringLiteral("分析完成！")));
        EXPECT_GT(MainFrm->cxTreeList1->rowCount(), 0);
    } else {
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("找不到此文件！")});
    }
    std::printf("[   NOTE   ] non-UTF-8 name: %s\n",
                boxTexts().isEmpty() ? "analysed" : "找不到此文件！");
}
