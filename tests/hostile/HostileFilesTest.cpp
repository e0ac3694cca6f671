// Hostile files where the program keeps its own: config.ini, log.txt, a
// read-only data folder and the definitions package. Each case says what is
// read, whether a write is refused, and that nothing the user had is lost.
#include "identify/LogFile.h"
#include "identify/TrIDLib.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "tests/support/FileSystemTraps.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <zlib.h>

namespace {

const QByteArray kGeneral = "[General]\r\nOutMax=7\r\nShowPts=1\r\n";

QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(size, '\0');
    gen.fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    out[0] = 'R'; // no byte-order mark by chance
    return out;
}

class HostileFilesTest : public ::testing::Test {
public: // the case tables below lay files out through it
    QTemporaryDir dir;
    QString folder = dir.path() + QLatin1Char('/');
    traps::Mounts mounts;
    MessageBoxRecorder boxes{IDNO};

    void SetUp() override { setProgramFolder(folder); }
    void TearDown() override {
        setProgramFolder({});
        mounts.clear();
    }
    // A fresh, empty program folder for the next case of a table.
    void nextCase() {
        TearDown();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        SetUp();
    }

    bool mkfifo(const QString& path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }

    // folder on a full tmpfs holding the given files.
    bool fullDisk(const QList<QPair<QString, QByteArray>>& files) {
        if (!traps::mountTmpfs(dir.path(), 64))
            return false;
        mounts << dir.path();
        for (const auto& [name, bytes] : files)
            writeFile(folder + name, bytes);
        return traps::fillUp(dir.path());
    }
};

struct ConfigCase {
    const char* name;
    // Lays config.ini out; false when this system cannot (the case then skips).
    std::function<bool(HostileFilesTest&, const QString& ini)> make;
    QString outMax;    // what the read gives
    bool writeRefused; // a write throws "Unable to write to <path>"
    QByteArray kept;   // where a write goes through: the old bytes it starts with
};

} // namespace

TEST_F(HostileFilesTest, ConfigIni) {
    const QByteArray random = randomBytes(4096, 1);
    const QByteArray fiftyMb = kGeneral + QByteArray(50 * 1024 * 1024, '\n');
    const QByteArray longLine =
        "[General]\r\n;" + QByteArray(1000 * 1000, 'c') + "\r\nOutMax=7\r\n";
    const QByteArray longLines = longLine + ";" + QByteArray(1000 * 1000, 'd') + "\r\n";
    auto put = [](const QByteArray& bytes) {
        return [bytes](HostileFilesTest&, const QString& ini) {
            writeFile(ini, bytes);
            return true;
        };
    };
    const ConfigCase cases[] = {
        {"random bytes", put(random), "5", false, random},
        {"50 MB", put(fiftyMb), "5", true, {}},
        {"a 1 MB line", put(longLine), "7", false, longLine},
        {"1 MB lines past the size limit", put(longLines), "5", true, {}},
        {"a folder",
         [](HostileFilesTest&, const QString& ini) { return QDir().mkdir(ini); },
         "5",
         true,
         {}},
        {"read-only",
         [](HostileFilesTest& t, const QString& ini) {
             writeFile(ini, kGeneral);
             t.mounts << ini;
             return traps::makeReadOnly(ini);
         },
         "7",
         true,
         {}},
        {"a FIFO",
         [](HostileFilesTest& t, const QString& ini) { return t.mkfifo(ini); },
         "5",
         true,
         {}},
        {"a link to /dev/zero",
         [](HostileFilesTest&, const QString& ini) {
             return QFile::link(QStringLiteral("/dev/zero"), ini);
         },
         "5",
         true,
         {}},
        {"on a full disk",
         [](HostileFilesTest& t, const QString&) {
             return t.fullDisk({{QStringLiteral("config.ini"), kGeneral}});
         },
         "7",
         true,
         {}},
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
        EXPECT_EQ(getProfileString(QStringLiteral("General"), QStringLiteral("OutMax"),
                                   QStringLiteral("5"), ini),
                  c.outMax);
        try {
            writeProfileFlag(QStringLiteral("General"), QStringLiteral("AutoAnalyze"), false, ini);
            EXPECT_FALSE(c.writeRefused) << "the write went through";
            // Every byte that was there is still there, in its place.
            EXPECT_TRUE(readFile(ini).startsWith(c.kept));
            EXPECT_FALSE(readProfileFlag(QStringLiteral("General"), QStringLiteral("AutoAnalyze"),
                                         true, ini));
        } catch (const ProfileWriteError& e) {
            EXPECT_TRUE(c.writeRefused) << e.what();
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + ini);
            EXPECT_EQ(traps::fingerprint(ini), before);
        }
        // Nothing was left beside it.
        EXPECT_TRUE(QDir(folder)
                        .entryList({QStringLiteral(".config*")}, QDir::Hidden | QDir::Files)
                        .isEmpty());
        nextCase();
    }
}

struct LogCase {
    const char* name;
    std::function<bool(HostileFilesTest&, const QString& log)> make;
};

TEST_F(HostileFilesTest, LogTxt) {
    const QByteArray old = "an earlier record\r\n";
    // More than the slack in the last page of the file, so a full disk has to refuse it.
    const QString panel = QString(8000, QLatin1Char('x')) + QStringLiteral("\n分析完成！");
    const LogCase cases[] = {
        {"a folder", [](HostileFilesTest&, const QString& log) { return QDir().mkdir(log); }},
        {"read-only",
         [old](HostileFilesTest& t, const QString& log) {
             writeFile(log, old);
             t.mounts << log;
             return traps::makeReadOnly(log);
         }},
        {"a FIFO", [](HostileFilesTest& t, const QString& log) { return t.mkfifo(log); }},
        {"on a full disk",
         [old](HostileFilesTest& t, const QString&) {
             return t.fullDisk({{QStringLiteral("log.txt"), old}});
         }},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = logFilePath();
        if (!c.make(*this, log)) {
            std::printf("[ SKIPPED  ] log.txt %s: not possible here\n", c.name);
            nextCase();
            continue;
        }
        const QByteArray before = traps::fingerprint(log);
        // Appending, and emptying before appending (over the limit, cleared
        // without asking): refused whole, the file as it was. A pipe would
        // have held the save forever.
        EXPECT_THROW(saveLogRecord(panel, QStringLiteral("32"), 2), LogFileError);
        EXPECT_EQ(traps::fingerprint(log), before);
        EXPECT_THROW(saveLogRecord(panel, QStringLiteral("0"), 1), LogFileError);
        EXPECT_EQ(traps::fingerprint(log), before);
        if (QString::fromLatin1(c.name) != QLatin1String("on a full disk")) {
            EXPECT_THROW(ClearLog(), LogFileError);
            EXPECT_EQ(traps::fingerprint(log), before);
        } else {
            // Emptying needs no space, so it works even on a full disk.
            ClearLog();
            EXPECT_EQ(readFile(log, "<missing>"), QByteArray());
        }
        EXPECT_TRUE(boxes.boxes().isEmpty());
        nextCase();
    }
}

TEST_F(HostileFilesTest, ReadOnlyDataFolder) {
    if (!traps::mountTmpfs(dir.path(), 256))
        GTEST_SKIP() << "no tmpfs can be mounted here";
    mounts << dir.path();
    writeFile(configFilePath(), kGeneral);
    writeFile(logFilePath(), "old\r\n");
    ASSERT_TRUE(traps::remountReadOnly(dir.path()));
    const QByteArray ini = traps::fingerprint(configFilePath()),
                     log = traps::fingerprint(logFilePath());

    EXPECT_EQ(
        readProfileInt(QStringLiteral("General"), QStringLiteral("OutMax"), 5, configFilePath()),
        7);
    EXPECT_THROW(
        writeProfileInt(QStringLiteral("General"), QStringLiteral("OutMax"), 3, configFilePath()),
        ProfileWriteError);
    EXPECT_THROW(saveLogRecord(QStringLiteral("x"), QStringLiteral("32"), 0), LogFileError);
    EXPECT_THROW(ClearLog(), LogFileError);
    EXPECT_EQ(traps::fingerprint(configFilePath()), ini);
    EXPECT_EQ(traps::fingerprint(logFilePath()), log);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              2);
}

// The definitions package as the program loads it, through the library.
class DamagedPackageTest : public HostileFilesTest {
protected:
    QByteArray good = readFile(QStringLiteral(QUARVEX_BIN_DIR "/defs.qpk"));
    QString sample = folder + QStringLiteral("sample.png");
    int serial = 0;

    // Loads bytes as the package of a folder of its own, then analyses a
    // file with it. Returns the definition count.
    int loadAndAnalyse(const QByteArray& bytes) {
        const QString sub = folder + QStringLiteral("p%1/").arg(++serial);
        QDir().mkpath(sub);
        writeFile(sub + QStringLiteral("defs.qpk"), bytes);
        const int count = TrIDLoadDefs(sub);
        TrIDSubmitFile(sample);
        if (TrID_Analyze() != 0) {
            const int n = TrIDGetInfo(TRID_GET_RES_NUM, 0);
            for (int i = 1; i <= n; ++i) {
                QString text;
                TrIDGetInfo(TRID_GET_RES_FILETYPE, i, text);
                TrIDGetInfo(TRID_GET_RES_FILEEXT, i, text);
                EXPECT_GE(TrIDGetInfo(TRID_GET_RES_POINTS, i), 0);
            }
        }
        QDir(sub).removeRecursively();
        return count;
    }

    static void setChecksum(QByteArray& bytes) {
        for (int i = 20; i < 24; ++i)
            bytes[i] = 0;
        const uLong sum =
            crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
        for (int i = 0; i < 4; ++i)
            bytes[20 + i] = char((sum >> (8 * i)) & 0xff);
    }
};

TEST_F(DamagedPackageTest, CutShortRandomAndFlippedPackagesLoadAsWhatTheyValidlyHold) {
    ASSERT_GT(good.size(), 1000);
    writeFile(sample, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(64, '\0'));
    const int full = loadAndAnalyse(good);
    ASSERT_GT(full, 0);

    // Cut short anywhere: the size or the checksum no longer holds.
    QList<qsizetype> cuts = {0, 1, 7, 8, 19, 20, 24, 31, 32, 33, 100};
    for (int i = 1; i < 40; ++i)
        cuts << good.size() * i / 40;
    cuts << good.size() - 1;
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(loadAndAnalyse(good.left(cut)), 0);
    }
    // Random bytes, with and without the package's own first bytes.
    for (quint32 seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        QByteArray noise = randomBytes(int(good.size()), seed);
        EXPECT_EQ(loadAndAnalyse(noise), 0);
        noise.replace(0, 32, good.left(32));
        EXPECT_EQ(loadAndAnalyse(noise), 0);
        setChecksum(noise);
        EXPECT_EQ(loadAndAnalyse(noise), 0) << "random records passed for definitions";
    }
    // Flipped bytes whose checksum was made right again: the package passes
    // the checksum, and every length and count inside it is still checked.
    QRandomGenerator gen(42);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        QByteArray bytes = good;
        const int flips = 1 + round % 8;
        for (int f = 0; f < flips; ++f) {
            // The first rounds aim at the header and the first records.
            const qsizetype at = round < 20 ? 8 + qsizetype(gen.bounded(200))
                                            : 8 + qsizetype(gen.bounded(quint32(good.size() - 8)));
            if (at >= 20 && at < 24)
                continue;
            bytes[at] = char(bytes[at] ^ (1 << gen.bounded(8)));
        }
        setChecksum(bytes);
        const int count = loadAndAnalyse(bytes);
        EXPECT_GE(count, 0);
        EXPECT_LE(count, full);
    }
    // The good package still loads after all of that.
    EXPECT_EQ(loadAndAnalyse(good), full);
}

TEST_F(DamagedPackageTest, PackageThatIsNoFileLoadsAsNothingWithoutWaiting) {
    writeFile(sample, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
    const std::function<bool(const QString&)> kinds[] = {
        [this](const QString& p) { return mkfifo(p); },
        [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
        [](const QString& p) { return QDir().mkdir(p); },
    };
    for (const auto& make : kinds) {
        const QString sub = folder + QStringLiteral("k%1/").arg(++serial);
        ASSERT_TRUE(QDir().mkpath(sub));
        ASSERT_TRUE(make(sub + QStringLiteral("defs.qpk")));
        EXPECT_EQ(TrIDLoadDefs(sub), 0);
        TrIDSubmitFile(sample);
        TrID_Analyze();
        EXPECT_EQ(TrIDGetInfo(TRID_GET_RES_NUM, 0), 0);
    }
}
