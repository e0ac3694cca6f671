// log.txt: the record and the size policy.
#include "identify/LogFile.h"
#include "platform/ProgramFolder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kQuestion =
    QStringLiteral("日志文件的大小已经超过设定值，是否清空后再追加本次记录？");
// The line of 54 asterisks closes every record.
const QByteArray kStars(54, '*');

class LogFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString log = dir.filePath("log.txt");
    // The recorder answers each message box with IDNO unless a case sets another answer.
    MessageBoxRecorder recorder{IDNO};

    // Pointing the program folder at the temporary folder makes saveLogRecord and ClearLog work on
    // log. TearDown resets it so that later tests do not use a removed folder.
    void SetUp() override { setProgramFolder(dir.path()); }
    void TearDown() override { setProgramFolder({}); }
    void put(const QByteArray& bytes) { writeFile(log, bytes); }
    // A missing file reads as <missing>, so an absent log can be told apart from an empty one.
    QByteArray bytes() const { return readFile(log, "<missing>"); }
};

// A record is the panel text with each line ended by CRLF, then an empty line, the star line and
// another empty line. LF and CRLF input give the same bytes, and an empty panel gives only this
// trailer.
TEST(LogRecord, BytesOfOneRecord) {
    const QString panel = QStringLiteral("文件分析日志。。。\n\n正在分析...\n\n分析完成！");
    EXPECT_EQ(logRecord(panel),
              QByteArray("文件分析日志。。。\r\n\r\n正在分析...\r\n\r\n分析完成！\r\n"
                         "\r\n" +
                         kStars + "\r\n\r\n"));
    // A final line break ends the last line; it adds no empty line.
    EXPECT_EQ(logRecord("a\nb\n"), logRecord("a\nb"));
    EXPECT_EQ(logRecord("a\r\nb"), logRecord("a\nb"));
    EXPECT_EQ(logRecord(""), "\r\n" + kStars + "\r\n\r\n");
}

// Without a limit being reached, the second record is appended directly after the first and no box
// is shown.
TEST_F(LogFileTest, FirstSaveCreatesTheFileWithOneRecordAndTheNextFollowsIt) {
    saveLogRecord("one\n分析完成！", "32", 0);
    saveLogRecord("two\n分析完成！", "32", 0);
    EXPECT_EQ(bytes(), logRecord("one\n分析完成！") + logRecord("two\n分析完成！"));
    EXPECT_TRUE(recorder.boxes().isEmpty());
}

// MaxSize is in KiB, so 32 means 32768 bytes: 32767 is under it and 32768 reaches it. Once the
// limit is reached, method 0 asks, 1 clears, and 2 or -1 keep. The new record follows the old
// bytes, or nothing when cleared. With MaxSize 0 the limit counts as reached even with no file.
TEST_F(LogFileTest, SizePolicy) {
    struct Case {
        const char* name;
        qint64 existing; // -1: no log.txt
        const char* maxSize;
        int method;
        int answer;
        bool asked;
        bool cleared;
    } cases[] = {
        {"just under the limit", 32767, "32", 0, IDYES, false, false},
        {"limit reached, answer No", 32768, "32", 0, IDNO, true, false},
        {"limit reached, answer Yes", 32768, "32", 0, IDYES, true, true},
        {"limit reached, clear", 32768, "32", 1, IDYES, false, true},
        {"limit reached, keep", 40000, "32", 2, IDYES, false, false},
        {"no choice keeps", 40000, "32", -1, IDYES, false, false},
        {"MaxSize 0 asks with no file", -1, "0", 0, IDNO, true, false},
        {"MaxSize 0 asks on an empty file", 0, "0", 0, IDYES, true, true},
        {"MaxSize 0 clears", 10, "0", 1, IDYES, false, true},
        {"negative limit is always reached", 10, "-4", 1, IDYES, false, true},
        {"larger limit", 32768, "33", 1, IDYES, false, false},
    };
    const QString panel = QStringLiteral("x\n分析完成！");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        // before is the existing content as that many L bytes, or empty when the case has no file.
        const QByteArray before(c.existing < 0 ? 0 : c.existing, 'L');
        if (c.existing >= 0)
            put(before);
        recorder.clear();
        recorder.answerWith(c.answer);
        saveLogRecord(panel, c.maxSize, c.method);
        if (c.asked) {
            ASSERT_EQ(recorder.boxes().size(), 1);
            EXPECT_EQ(recorder.boxes()[0].text, kQuestion);
            EXPECT_EQ(recorder.boxes()[0].caption, QStringLiteral("提示"));
            EXPECT_EQ(recorder.boxes()[0].flags, 0x1024u);
        } else {
            EXPECT_TRUE(recorder.boxes().isEmpty());
        }
        EXPECT_EQ(bytes(), (c.cleared ? QByteArray() : before) + logRecord(panel));
    }
}

// Limit texts that are not a plain decimal integer throw LogLimitError: an empty string, leading
// or trailing spaces, hex, a dollar sign, a fraction or a value too large. Method 1 would clear
// the file, yet it is neither created nor changed, and no box is shown.
TEST_F(LogFileTest, UnparsableLimitStopsBeforeTheFileIsTouched) {
    for (const char* maxSize :
         {"", "abc", " 32", "32 ", "0x20", "$20", "3.5", "99999999999999999999"}) {
        SCOPED_TRACE(maxSize);
        EXPECT_THROW(saveLogRecord("x", maxSize, 1), LogLimitError);
        EXPECT_FALSE(QFile::exists(log));
        put("kept");
        EXPECT_THROW(saveLogRecord("x", maxSize, 1), LogLimitError);
        EXPECT_EQ(bytes(), "kept");
        QFile::remove(log);
    }
    EXPECT_TRUE(recorder.boxes().isEmpty());
}

// GetLogSize gives -1 for a missing file and the byte count otherwise. 3 GiB + 5 is past what a
// 32-bit size holds.
TEST_F(LogFileTest, SizeIsMeasuredPast2GiB) {
    EXPECT_EQ(GetLogSize(log), -1);
    put("");
    EXPECT_EQ(GetLogSize(log), 0);
    // A sparse file: the size is real, the disk space is not used.
    const qint64 big = (qint64(3) << 30) + 5;
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(big));
    }
    EXPECT_EQ(GetLogSize(log), big);
    // A file readable only by its owner still reports its full size.
    QFile::setPermissions(log, QFileDevice::ReadOwner);
    EXPECT_EQ(GetLogSize(log), big);
    QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // 3 GiB is 3145728 KiB: below a limit one above it, at a limit equal to it.
    saveLogRecord("x", "3145729", 1);
    // 3 GiB + 5 bytes is just over 3145728 KiB, which is under a 3145729 KiB limit, so method 1
    // appends without clearing.
    EXPECT_EQ(GetLogSize(log), big + logRecord("x").size());
    // At a 3145728 KiB limit the size has reached it, so method 1 clears the file and only the new
    // record remains.
    saveLogRecord("x", "3145728", 1);
    EXPECT_EQ(bytes(), logRecord("x"));
}

// With the program folder set to a regular file, log.txt cannot be created below it. Both saving
// and clearing throw LogFileError rather than failing quietly.
TEST_F(LogFileTest, WriteFailuresReachTheCaller) {
    put("");
    setProgramFolder(log); // a folder below a regular file: nothing can be created there
    EXPECT_THROW(saveLogRecord("x", "32", 0), LogFileError);
    EXPECT_THROW(ClearLog(), LogFileError);
    EXPECT_EQ(GetLogSize(log + "/log.txt"), -1);
}

} // namespace
