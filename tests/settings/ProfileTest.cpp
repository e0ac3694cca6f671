// The profile layer against real config.ini files in a temporary folder.
#include "platform/Profile.h"
#include "platform/Today.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder; config.ini inside it does not exist until put() or a
// profile write creates it.
class ProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are built in declaration order, so dir already exists when its filePath() forms this
    // path; declaring path above dir would break that.
    QString path = dir.filePath("config.ini");

    void put(const QByteArray& bytes) { writeFile(path, bytes); }
    QByteArray bytes() const { return readFile(path, "<missing>"); }
};

// Section and key names match in any case, and blanks around keys and values are trimmed. The file
// mixes CR LF and LF lines and repeats [General] so that every reading rule meets an input.
TEST_F(ProfileTest, ReadsByTheRulesOfTheProfileFunctions) {
    put("top=before any section\r\n"
        "[General]\r\n"
        "  AutoAnalyze = 1  \r\n"
        "OutMax=\r\n"
        "quoted=\"  two words  \"\r\n"
        "single='x'\r\n"
        "halfquote=\"abc\r\n"
        "; OnTop=1\r\n"
        "eq=a=b\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "[ver]\n"
        "VerCHK=0\n"
        "[General]\r\n"
        "Later=seen only in a later section\r\n"
        "[Empty]\r\n"
        "utf=日志\r\n");
    // expected is a QString so that the non-ASCII value can be built with fromUtf8 and compared
    // exactly.
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"general", "autoanalyze", "1"},
        {"GENERAL", "OutMax", ""},              // present but empty: not the default
        {"General", "quoted", "  two words  "}, // one pair of quotes dropped, blanks inside kept
        {"General", "single", "x"},
        {"General", "halfquote", "\"abc"},
        {"General", "OnTop", "dflt"}, // a comment line is no key
        {"General", "; OnTop", "dflt"},
        {"General", "eq", "a=b"},
        {"General", "dup", "first"},
        {"General", "Later", "dflt"}, // only the first matching section counts
        {"General", "top", "dflt"},
        {"Ver", "VerCHK", "0"}, // LF-only lines read the same
        {"Log", "AutoSave", "dflt"},
        {"Empty", "utf", QString::fromUtf8("日志")},
    };
    // Streaming section and key names the failing case, since the table shares one EXPECT.
    for (const Case& c : cases)
        EXPECT_EQ(getProfileString(c.section, c.key, "dflt", path), c.expected)
            << c.section << "/" << c.key;
}

// Every reader, whatever its type, falls back to its default when the file is absent, and reading
// never creates the file.
TEST_F(ProfileTest, MissingFileGivesDefaultsAndIsNotCreated) {
    EXPECT_EQ(getProfileString("General", "OutMax", "5", path), "5");
    EXPECT_EQ(readProfileInt("Log", "OverSizeMethod", 0, path), 0);
    EXPECT_TRUE(readProfileFlag("General", "AutoAnalyze", true, path));
    EXPECT_EQ(readProfileDate("Ver", "CHKDate", 0, path), 0);
    EXPECT_FALSE(QFile::exists(path));
    // A folder in the file's place reads as missing too.
    ASSERT_TRUE(QDir(dir.path()).mkdir("config.ini"));
    EXPECT_EQ(getProfileString("General", "OutMax", "5", path), "5");
}

// The stored value is 5000 characters long, but only the first 2047 come back.
TEST_F(ProfileTest, LongValuesComeBackCutTo2047Characters) {
    put("[General]\r\nOutMax=" + QByteArray(5000, '7') + "\r\n");
    EXPECT_EQ(getProfileString("General", "OutMax", "5", path), QString(2047, '7'));
}

// Each new section is added after those already written, and each line ends in CR LF, the same as
// in a file written from scratch.
TEST_F(ProfileTest, FirstWriteCreatesFileSectionAndKey) {
    writeProfileString("Ver", "CHKDate", "x", path);
    EXPECT_EQ(bytes(), QByteArray("[Ver]\r\nCHKDate=x\r\n"));
    writeProfileString("General", "OnTop", "1", path);
    EXPECT_EQ(bytes(), QByteArray("[Ver]\r\nCHKDate=x\r\n[General]\r\nOnTop=1\r\n"));
}

// Writes change or add only their own lines. Comments, blank lines, LF-only lines and lines
// without '=' stay byte for byte.
TEST_F(ProfileTest, WriteChangesOneLineAndKeepsTheRest) {
    put("; kept comment\n"
        "[general]\r\n"
        "  OutMax = 5 \r\n"
        "AutoAnalyze=1\r\n"
        "\r\n"
        "[VER]\r\n"
        "CHKDate=1\r\n"
        "odd line without equals\r\n"
        "[Log]\r\n"
        "MaxSize=32"); // no line end at the very end
    // The key spelt outmax matches OutMax. The line is rewritten as OutMax=abc, keeping the file's
    // spelling and dropping the blanks around it.
    writeProfileString("General", "outmax", "abc", path);
    writeProfileString("General", "ShowPts", "0", path); // new key: end of its section
    writeProfileString("Ver", "VerCHK", "1", path);      // into the section spelt VER
    writeProfileString("Log", "MaxSize", "64", path);
    // The new key goes after MaxSize, and the last line, which had no line end, now ends in CR LF.
    writeProfileString("Log", "AutoSave", "1", path);
    EXPECT_EQ(bytes(), QByteArray("; kept comment\n"
                                  "[general]\r\n"
                                  "OutMax=abc\r\n"
                                  "AutoAnalyze=1\r\n"
                                  "ShowPts=0\r\n"
                                  "\r\n"
                                  "[VER]\r\n"
                                  "CHKDate=1\r\n"
                                  "odd line without equals\r\n"
                                  "VerCHK=1\r\n"
                                  "[Log]\r\n"
                                  "MaxSize=64\r\n"
                                  "AutoSave=1\r\n"));
    // Reading back with all-uppercase names finds the value the mixed-case write stored.
    EXPECT_EQ(getProfileString("GENERAL", "OUTMAX", "5", path), "abc");
}

// Only the text before the first line break is stored, OutMax=5, so the value cannot add a [Log]
// section.
TEST_F(ProfileTest, ValueWithLineBreakCannotAddLines) {
    writeProfileString("General", "OutMax", "5\r\n[Log]\r\nMaxSize=0", path);
    EXPECT_EQ(bytes(), QByteArray("[General]\r\nOutMax=5\r\n"));
    EXPECT_EQ(getProfileString("Log", "MaxSize", "32", path), "32");
}

TEST_F(ProfileTest, RefusedWriteThrowsWithTheFullPath) {
    // Tests may run as root, where permissions do not stop a write; a path
    // below a regular file cannot be written by anyone.
    put("[General]\r\n");
    // A path beneath the regular file config.ini cannot be opened for writing.
    const QString bad = path + "/config.ini";
    try {
        writeProfileString("General", "OnTop", "1", bad);
        FAIL() << "no error";
    } catch (const ProfileWriteError& e) {
        // The message carries the exact path that was given, and path() returns the same string.
        EXPECT_EQ(QString::fromUtf8(e.what()), "Unable to write to " + bad);
        EXPECT_EQ(e.path(), bad);
    }
    // A failed write leaves the existing file as it was.
    EXPECT_EQ(bytes(), QByteArray("[General]\r\n"));
}

// Forms accepted: decimal, 0x or 0X hex, and $ hex, each with an optional sign in front. Values
// beyond int give the default instead of wrapping, so 0x80000000 (2147483648) gives 99 and not a
// negative number. Any other text, or nothing at all, also gives the default.
TEST(ProfileInt, StoredFormsOfIntegers) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"0", 0},
        {"2", 2},
        {"-5", -5},
        {"+7", 7},
        {"0x1", 1},
        {"0X1f", 31},
        {"$FF", 255},
        {"-$10", -16},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 99},
        {"0x80000000", 99},
        {"99999999999999999999", 99},
        {"yes", 99},
        {"", 99},
        {"0x", 99},
        {"$", 99},
        {"-", 99},
        {"1.5", 99},
        {"12a", 99},
        {"1 2", 99},
        {"0b1", 99},
        {"ff", 99},
        {"\xd9\xa3", 99}, // an Arabic-Indic digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseProfileInt(QString::fromUtf8(c.text), 99), c.expected) << c.text;
}

// Any non-zero integer form, 0x1 included, reads as true. Text that is no integer gives back the
// default. Writes store 1, 0 or decimal integers and leave other lines in their stored form.
TEST_F(ProfileTest, FlagsAndIntegersThroughTheFile) {
    put("[General]\r\nAutoAnalyze=2\r\nA2=yes\r\nShowPts=0x1\r\nZero=0\r\n");
    EXPECT_TRUE(readProfileFlag("General", "AutoAnalyze", false, path));
    EXPECT_TRUE(readProfileFlag("General", "A2", true, path));
    EXPECT_FALSE(readProfileFlag("General", "A2", false, path));
    EXPECT_TRUE(readProfileFlag("General", "ShowPts", false, path));
    EXPECT_FALSE(readProfileFlag("General", "Zero", true, path));
    writeProfileFlag("General", "Zero", true, path);
    writeProfileFlag("General", "AutoAnalyze", false, path);
    writeProfileInt("Log", "OverSizeMethod", -1, path);
    EXPECT_EQ(bytes(),
              QByteArray("[General]\r\nAutoAnalyze=0\r\nA2=yes\r\nShowPts=0x1\r\nZero=1\r\n"
                         "[Log]\r\nOverSizeMethod=-1\r\n"));
}

// Dates are stored as text in the system locale's short format and read back as day numbers.
TEST_F(ProfileTest, DatesInTheShortDateFormat) {
    const int day = dayNumber(QDate(2026, 12, 16));
    writeProfileDate("Ver", "CHKDate", day, path);
    EXPECT_EQ(getProfileString("Ver", "CHKDate", "", path),
              QLocale::system().toString(QDate(2026, 12, 16),
                                         QLocale::system().dateFormat(QLocale::ShortFormat)));
    EXPECT_EQ(readProfileDate("Ver", "CHKDate", 0, path), day);
    writeProfileString("Ver", "CHKDate", "16#12#2026", path); // e.g. after a separator change
    // Text that no longer fits the locale's format gives the default, 0.
    EXPECT_EQ(readProfileDate("Ver", "CHKDate", 0, path), 0);
}

TEST(ProfileDate, LocalesWithTwoDigitYearsKeepTheCentury) {
    const QLocale us("en_US"); // short format M/d/yy
    // This precondition ensures the round trip really meets a two-digit year.
    ASSERT_FALSE(us.dateFormat(QLocale::ShortFormat).contains("yyyy"));
    // 1950 and 2049 lie on either side of the year 2000, so the century cannot come from the two
    // digits alone.
    for (const QDate date : {QDate(2026, 12, 16), QDate(2049, 1, 1), QDate(1950, 6, 30)}) {
        const QString text = profileDateText(dayNumber(date), us);
        EXPECT_EQ(parseProfileDate(text, us, 0), dayNumber(date)) << text.toStdString();
    }
    const QLocale cn("zh_CN");
    const int day = dayNumber(QDate(2026, 3, 5));
    EXPECT_EQ(parseProfileDate(profileDateText(day, cn), cn, 0), day);
    // Trailing text after an otherwise valid date gives the default.
    EXPECT_EQ(parseProfileDate("2026-03-05x", cn, 0), 0);
    // Empty text gives the default passed in, here 7.
    EXPECT_EQ(parseProfileDate("", cn, 7), 7);
}

} // namespace
