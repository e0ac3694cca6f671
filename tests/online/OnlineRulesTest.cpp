// The online rules that need no network: the count between the markers, the
// comparison with the loaded count, archive entry names, stamps, the daily
// rule and which addresses are opened.
#include "online/DefsCount.h"
#include "online/EntryNames.h"
#include "online/OnlineHosts.h"
#include "online/VersionRules.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Wraps text between the start marker and the end marker, the way a published page carries the
// definitions count.
QByteArray page(const QByteArray& between) {
    return "<html><p>Definitions: <!-- MKHP TRIDDEFSNUM-->" + between + "<!-- MKHP --></p></html>";
}

} // namespace

// The cases fix the window: 19 bytes between the markers are returned and 20 give an empty result.
// Any missing or cut-off marker also gives an empty result.
TEST(OnlineRules, CountTextBetweenTheMarkers) {
    const struct {
        QByteArray page;
        QByteArray count;
    } cases[] = {
        {page("5124"), "5124"},
        {page(""), ""},
        {page(" 5124"), " 5124"},
        {page("1,024"), "1,024"},
        {page(QByteArray(19, '7')), QByteArray(19, '7')}, // the end marker ends the window
        {page(QByteArray(20, '7')), ""},                  // one byte too far
        {"no markers here", ""},
        {"<!-- MKHP TRIDDEFSNUM-->12", ""},          // no end marker
        {"12<!-- MKHP -->", ""},                     // no start marker
        {"<!-- MKHP TRIDDEFSNUM-->12<!-- MKHP", ""}, // end marker cut off
        // The first start marker counts, even when a later one is complete.
        {"<!-- MKHP TRIDDEFSNUM-->" + QByteArray(40, 'x') + page("9"), ""},
        {page("7") + page("8"), "7"},
        // Bytes are taken as they are, no character set applied.
        {page("\xef\xbc\x95"), "\xef\xbc\x95"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(publishedCountText(c.page), c.count) << c.page.constData();
}

// Only an all-ASCII-digit published text can be newer, and it is compared by numeric value.
// "9999999999999999999" is above the signed 64-bit maximum and is still read correctly. Signs,
// spaces, commas and hexadecimal all give false.
TEST(OnlineRules, PublishedCountComparesAsAWholeNumber) {
    const struct {
        QByteArray published;
        const char* local;
        bool newer;
    } cases[] = {
        {"5124", "5123", true},
        {"5123", "5123", false},
        {"5122", "5123", false},
        {"10000", "9999", true}, // not a text comparison
        {"9999", "10000", false},
        {"05124", "5124", false}, // leading zeros do not count
        {"005125", "5124", true},
        {"1000000000000000000", "5123", true}, // 19 digits, beyond 32 and near 64 bits
        {"9999999999999999999", "4294967296", true},
        {"4294967297", "4294967296", true},
        {"4294967296", "4294967296", false},
        {"", "5123", false},
        {" 5124", "5123", false},
        {"5124 ", "5123", false},
        {"5,124", "5123", false},
        {"+5124", "5123", false},
        {"-5124", "5123", false},
        {"0x1F", "5123", false},
        {"\xef\xbc\x95\xef\xbc\x95", "1", false}, // full-width digits are not digits
        {"1", "0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(publishedCountIsNewer(c.published, QString::fromLatin1(c.local)), c.newer)
            << c.published.constData() << " against " << c.local;
    // The published text fails quietly, but a local count that is empty or not a number throws.
    EXPECT_THROW(publishedCountIsNewer("5", QString()), std::invalid_argument);
    EXPECT_THROW(publishedCountIsNewer("5", QStringLiteral("12a")), std::invalid_argument);
}

TEST(OnlineRules, ArchiveEntriesReduceToPlainNamesAndSkipProgramCode) {
    const struct {
        const char* entry;
        const char* written; // empty: not written
    } cases[] = {
        {"defs.qpk", "defs.qpk"},
        {"sub/dir/defs.qpk", "defs.qpk"},
        {"sub\\dir\\notes.txt", "notes.txt"},
        {"/etc/passwd", "passwd"},
        {"../../outside.txt", "outside.txt"},
        {"..\\..\\outside.txt", "outside.txt"},
        {"folder/", ""},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"a/..", ""},
        {"a/.", ""},
        {".hidden", ".hidden"},
        {"...", "..."},
        {"tool.exe", ""},
        {"TOOL.EXE", ""},
        {"lib/helper.DLL", ""},
        {"helper.dll.txt", "helper.dll.txt"},
        {"libx.so", ""},
        {"libx.so.1", ""},
        {"libx.so.1.2.3", ""},
        {"LIBX.SO", ""},
        {"notes.so.txt", "notes.so.txt"},
        {"libtridlib.so", ""},
        {"quarvex", ""},
        {"bin/Quarvex", ""},
        {"quarvex-id", ""},
        {"quarvex-defs", ""},
        {"run.sh", ""},
        {"quarvex.txt", "quarvex.txt"},
        {"db_tmp.zip", ""},
        {"简介与说明.txt", "简介与说明.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractedFileName(QString::fromUtf8(c.entry)), QString::fromUtf8(c.written))
            << c.entry;
}

TEST(OnlineRules, StampsCompareAsUtf16CodeUnits) {
    // The build's own stamp, held as UTF-16 units; the cases below are compared against it.
    const QString running = QString::fromUtf16(kRunningStamp);
    EXPECT_EQ(running, QStringLiteral("2009070701"));
    const struct {
        QString stamp;
        bool newer;
    } cases[] = {
        {QStringLiteral("2009070702"), true},
        {QStringLiteral("2009070701"), false},
        {QStringLiteral("2009070700"), false},
        {QStringLiteral("2009070711"), true},
        {QStringLiteral("2010010100"), true},
        {QStringLiteral("200907070"), false},  // a beginning of the running stamp
        {QStringLiteral("20090707010"), true}, // longer, beginning with it
        {QString(), false},
        {QStringLiteral("3"), true},
        {QStringLiteral("1999999999999"), false},
        {QStringLiteral(" 2009070702"), false},
        {QStringLiteral("2009O70701"), true}, // letter O sorts after the digit 0
    };
    // The stamps are compared unit by unit, not as numbers. "3" is newer because '3' sorts after
    // '2', while "1999999999999" is not, despite its length. A text that is a shorter beginning of
    // the other sorts first, so the empty stamp is never newer.
    for (const auto& c : cases)
        EXPECT_EQ(stampSortsAfter(c.stamp, running), c.newer) << c.stamp.toStdString();

    // Beyond the first plane, code units and code points order differently:
    // U+FFFF is one unit 0xFFFF, U+10000 is the units 0xD800 0xDC00.
    const QString bmpLast = QString(QChar(0xFFFF));
    const QString astral = QString::fromUcs4(U"\U00010000");
    // 0xFFFF sorts after the high surrogate 0xD800, so the single unit wins even though its code
    // point is lower.
    EXPECT_TRUE(stampSortsAfter(bmpLast, astral));
    EXPECT_FALSE(stampSortsAfter(astral, bmpLast));
    EXPECT_FALSE(stampSortsAfter(astral, astral));
}

// Days are whole numbers. A check is due when the setting is on and the last check day differs
// from today in either direction.
TEST(OnlineRules, DailyCheckOnceADayWhileTheSettingIsOn) {
    const struct {
        bool verChk;
        int today;
        int last;
        bool due;
    } cases[] = {
        {true, 46000, 0, true},      // never checked
        {true, 46000, 45999, true},  // checked yesterday
        {true, 46000, 46000, false}, // checked today
        {true, 46000, 46001, true},  // a date ahead of today is not today
        {false, 46000, 0, false},    {false, 46000, 45999, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dailyCheckDue(c.verChk, c.today, c.last), c.due)
            << c.verChk << " " << c.today << " " << c.last;
}

// The version is set between the colon and the comma. An empty version leaves them next to each
// other.
TEST(OnlineRules, QuestionText) {
    EXPECT_EQ(upgradeQuestion(QStringLiteral("2.2")),
              QStringLiteral("发现最新版本：2.2，是否要进行升级？"));
    EXPECT_EQ(upgradeQuestion(QString()), QStringLiteral("发现最新版本：，是否要进行升级？"));
}

TEST(OnlineRules, OnlyWebAddressesAreOpened) {
    const struct {
        const char* address;
        bool web;
    } cases[] = {
        {"http://download.example.org/quarvex.tar.gz", true},
        {"https://download.example.org/", true},
        {"HTTP://download.example.org/", true},
        {"HtTpS://download.example.org/get?v=2", true},
        {"http://127.0.0.1:8080/x", true},
        {"file:///etc/passwd", false},
        {"/home/user/quarvex", false},
        {"C:\\quarvex\\setup.exe", false},
        {"ftp://download.example.org/", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"http:", false},
        {"http:///path-only", false},
        {"httpx://example.org", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(QString::fromUtf8(c.address)), c.web) << c.address;
}

TEST(OnlineRules, HostSettingsBecomeHttpAddresses) {
    const QString path = QStringLiteral("/projects/VerCHK.xml");
    EXPECT_EQ(hostAddress(QStringLiteral("quarvex.example.org"), path).toString(),
              QStringLiteral("http://quarvex.example.org/projects/VerCHK.xml"));
    // port(80) returns the default only when the address holds no explicit port, so a bare host
    // adds none.
    EXPECT_EQ(hostAddress(QStringLiteral("quarvex.example.org"), path).port(80), 80);
    const QUrl local = hostAddress(QStringLiteral("127.0.0.1:8123"), path);
    EXPECT_EQ(local.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(local.port(), 8123);
    EXPECT_EQ(local.path(), path);
    // A setting must be a bare host or host:port within 0–65535. A scheme, path, user part, space,
    // query or fragment makes the address invalid.
    for (const char* bad : {"", "http://quarvex.example.org", "host/other", "user@host",
                            "host:port", "host:99999", "a host", "host?x", "host#x"})
        EXPECT_FALSE(hostAddress(QString::fromLatin1(bad), path).isValid()) << bad;
}
