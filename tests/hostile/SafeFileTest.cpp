// Whole-file reads and writes against real files, pipes, devices, folders,
// links, a full tmpfs and read-only mounts.
#include "platform/SafeFile.h"
#include "tests/support/FileSystemTraps.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("file.txt"));
    traps::Mounts mounts;

    // A full tmpfs at sub, holding the given files first.
    QString fullDisk(const QString& sub, const QList<QPair<QString, QByteArray>>& files) {
        const QString at = dir.filePath(sub);
        QDir().mkpath(at);
        if (!traps::mountTmpfs(at, 64))
            return {};
        mounts << at;
        for (const auto& [name, bytes] : files)
            writeFile(at + QLatin1Char('/') + name, bytes);
        return traps::fillUp(at) ? at : QString();
    }
};

TEST_F(SafeFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
    writeFile(path, "0123456789");
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString loop = dir.filePath(QStringLiteral("loop"));
    ASSERT_TRUE(QFile::link(loop, loop));

    struct Case {
        QString path;
        qint64 limit;
        FileReadResult::Status status;
    } cases[] = {
        {path, 10, FileReadResult::Ok},
        {path, 9, FileReadResult::TooLarge},
        {dir.filePath(QStringLiteral("none")), 10, FileReadResult::Missing},
        {dir.path(), 10, FileReadResult::NotRegular},
        {fifo, 10, FileReadResult::NotRegular}, // no writer: an open that waited would hang here
        {zero, 10, FileReadResult::NotRegular}, // endless: a read without limit would never end
        {loop, 10, FileReadResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const FileReadResult r = readRegularFile(c.path, c.limit);
        EXPECT_EQ(r.status, c.status) << r.error.toStdString();
        EXPECT_EQ(r.data, c.status == FileReadResult::Ok ? QByteArray("0123456789") : QByteArray());
    }
}

TEST_F(SafeFileTest, WholeWriteReplacesKeepsModeAndFollowsLinks) {
    writeFile(path, "old content");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(writeWholeFile(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Through a link the file it names is written; the link stays a link.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(writeWholeFile(link, "via link", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(path), QByteArray("via link"));

    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    // A name of the longest length a name may have.
    const QString longest = dir.filePath(QString(255, QLatin1Char('n')));
    ASSERT_TRUE(writeWholeFile(longest, "long", &error)) << error.toStdString();
    EXPECT_EQ(readFile(longest), QByteArray("long"));
}

TEST_F(SafeFileTest, RefusesWhatIsNotARegularFileAndTouchesNothing) {
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sub = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString null = dir.filePath(QStringLiteral("null"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    for (const QString& target : {fifo, sub, null}) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(writeWholeFile(target, "x", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(appendWholeFile(target, "x", &error));
    }
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(sub).isDir());
    EXPECT_TRUE(QFileInfo(null).isSymLink());
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                  .size(),
              3);
}

TEST_F(SafeFileTest, AppendAddsAtTheEndAndCreatesAMissingFile) {
    QString error;
    ASSERT_TRUE(appendWholeFile(path, "one\n", &error)) << error.toStdString();
    ASSERT_TRUE(appendWholeFile(path, "two\n", &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("one\ntwo\n"));
}

TEST_F(SafeFileTest, FullDiskLeavesEveryFileAsItWas) {
    const QByteArray old = "[Ver]\r\nVerCHK=0\r\n[General]\r\nOutMax=7\r\n";
    const QString at =
        fullDisk(QStringLiteral("full"),
                 {{QStringLiteral("config.ini"), old}, {QStringLiteral("log.txt"), "record\r\n"}});
    if (at.isEmpty())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString ini = at + QStringLiteral("/config.ini");
    const QString log = at + QStringLiteral("/log.txt");
    const QByteArray big(64 * 1024, 'x'); // more than the disk's free pages, certainly

    QString error;
    EXPECT_FALSE(writeWholeFile(ini, old + big, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(ini), old);
    EXPECT_FALSE(appendWholeFile(log, big, &error));
    EXPECT_EQ(readFile(log), QByteArray("record\r\n"));
    EXPECT_FALSE(writeWholeFile(at + QStringLiteral("/new.txt"), big, &error));
    EXPECT_FALSE(appendWholeFile(at + QStringLiteral("/new2.txt"), big, &error));
    EXPECT_EQ(QDir(at).entryList(QDir::Files | QDir::Hidden).size(), 3); // and the filler
}

TEST_F(SafeFileTest, ReadOnlyFolderRewritesAWritableFileInPlaceOrNotAtAll) {
    // The folder refuses new files; config.ini inside it is a writable file
    // that lives on a small full disk of its own.
    const QString disk =
        fullDisk(QStringLiteral("disk"), {{QStringLiteral("config.ini"), "a=1\r\n"}});
    if (disk.isEmpty())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(traps::mountTmpfs(folder, 64));
    mounts << folder;
    writeFile(folder + QStringLiteral("/config.ini"), "");
    ASSERT_TRUE(traps::remountReadOnly(folder));
    const QString ini = folder + QStringLiteral("/config.ini");
    ASSERT_TRUE(traps::bindMount(disk + QStringLiteral("/config.ini"), ini, false));
    mounts << ini;

    QString error;
    // What fits in the file's own space is written where the file is.
    ASSERT_TRUE(writeWholeFile(ini, "a=2\r\nb=3\r\n", &error)) << error.toStdString();
    EXPECT_EQ(readFile(ini), QByteArray("a=2\r\nb=3\r\n"));
    // What needs more than the full disk has leaves the file as it was.
    EXPECT_FALSE(writeWholeFile(ini, QByteArray(64 * 1024, 'y'), &error));
    EXPECT_EQ(readFile(ini), QByteArray("a=2\r\nb=3\r\n"));
    // A new file cannot be made there at all.
    EXPECT_FALSE(writeWholeFile(folder + QStringLiteral("/log.txt"), "x", &error));
    EXPECT_FALSE(appendWholeFile(folder + QStringLiteral("/log.txt"), "x", &error));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/log.txt")));
}

TEST_F(SafeFileTest, FileMountedOverItsNameIsRewrittenInPlace) {
    // As a container mounts a single settings file into a writable folder.
    const QString source = dir.filePath(QStringLiteral("outside.ini"));
    writeFile(source, "a=1\r\n");
    writeFile(path, "");
    if (!traps::bindMount(source, path, false))
        GTEST_SKIP() << "no bind mount here";
    mounts << path;
    QString error;
    ASSERT_TRUE(writeWholeFile(path, "a=2\r\n", &error)) << error.toStdString();
    EXPECT_EQ(readFile(source), QByteArray("a=2\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(SafeFileTest, ReadOnlyFileIsNotReplaced) {
    writeFile(path, "kept");
    if (!traps::makeReadOnly(path))
        GTEST_SKIP() << "no way to make a file read-only for this user";
    mounts << path;
    QString error;
    EXPECT_FALSE(writeWholeFile(path, "new", &error));
    EXPECT_FALSE(appendWholeFile(path, "new", &error));
    EXPECT_EQ(readFile(path), QByteArray("kept"));
}

} // namespace
