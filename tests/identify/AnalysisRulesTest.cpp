// The analysis rules without a window: the one share rule, the row cells, the
// OutMax cap and the log lines of an outcome.
#include "identify/AnalysisRules.h"
#include "engine/ShareRule.h"

#include <gtest/gtest.h>

namespace {

// A library answering from a table, counting how often OutMax is read.
struct FakeLibrary {
    std::vector<int> points;
    std::vector<QString> exts, types;
    // Builds a CandidateSource from four lambdas. The count is the size of points, and the points,
    // extension and type of candidate j read element j - 1 of their vectors, so candidates are
    // numbered from 1. The lambdas capture this, so the library must outlive every source taken
    // from it.
    CandidateSource source() const {
        return {[this] { return int(points.size()); }, [this](int j) { return points.at(j - 1); },
                [this](int j) { return exts.at(j - 1); },
                [this](int j) { return types.at(j - 1); }};
    }
};

// Each case goes through candidateShare and then shareOneDecimal. For example, 625 points of a
// 10000 sum gives 6.25, which prints as 6.3. When the sum is zero the share is spread evenly, so 0
// of 0 among 3 candidates prints as 33.3 and among 1 as 100.0.
TEST(ShareRule, OneRuleForWindowAndCommandLine) {
    struct Case {
        std::int64_t points, sum;
        int count;
        const char* decimal;
    } cases[] = {
        {625, 10000, 2, "6.3"},    {15, 10000, 2, "0.2"},
        {60, 90, 2, "66.7"},       {30, 90, 2, "33.3"},
        {60, 100, 3, "60.0"},      {0, 0, 3, "33.3"},
        {0, 0, 1, "100.0"},        {2147483647, 2LL * 2147483647, 2, "50.0"},
        {9995, 10000, 1, "100.0"}, {4, 10000, 1, "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimal);
        EXPECT_EQ(quarvex::shareOneDecimal(quarvex::candidateShare(c.points, c.sum, c.count)),
                  c.decimal);
    }
    // 6.25L and 0.15L are given straight to shareOneDecimal. 0.15 has no exact binary form, yet it
    // must still round up to 0.2, so rounding follows the decimal value.
    EXPECT_EQ(quarvex::shareOneDecimal(6.25L), "6.3");
    EXPECT_EQ(quarvex::shareOneDecimal(0.15L), "0.2");
}

// The texts are six characters wide including the percent sign. Values under 10 get two leading
// spaces and 100.0% fills the width. 99.95 rounds to 100.0 and 9.96 to 10.0, each gaining a digit
// without breaking the width.
TEST(ShareText, RoundsHalfUpOnTheDecimalValueAndPadsToSix) {
    struct Case {
        long double share;
        const char* text;
    } cases[] = {
        {6.25L, "  6.3%"},           {0.15L, "  0.2%"},      {0.05L, "  0.1%"}, {100.0L, "100.0%"},
        {62.5L, " 62.5%"},           {5.0L, "  5.0%"},       {0.0L, "  0.0%"},  {99.95L, "100.0%"},
        {100.0L * 2 / 3, " 66.7%"},  {100.0L / 3, " 33.3%"}, {9.96L, " 10.0%"}, {0.04L, "  0.0%"},
        {1.0L * 100 / 16, "  6.3%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shareText(c.share), QString::fromLatin1(c.text)) << double(c.share);
}

// 2147483647 taken twice sums to 4294967294, which a 32-bit int cannot hold, so the sum is passed
// as a 64-bit value.
TEST(ShareText, SumsPastTwoToThe31AndZeroSums) {
    // Two candidates at the largest point value: the sum does not overflow.
    EXPECT_EQ(shareText(quarvex::candidateShare(2147483647, 2LL * 2147483647, 2)),
              QStringLiteral(" 50.0%"));
    // Points that add up to nothing: every shown candidate equally likely.
    EXPECT_EQ(shareText(quarvex::candidateShare(0, 0, 3)), QStringLiteral(" 33.3%"));
    EXPECT_EQ(shareText(quarvex::candidateShare(0, 0, 1)), QStringLiteral("100.0%"));
    EXPECT_EQ(shareText(quarvex::candidateShare(60, 90, 2)), QStringLiteral(" 66.7%"));
}

// OutMax 2 keeps the first two of three candidates, and their shares are taken of 60 + 30 = 90,
// giving 66.7 and 33.3 rather than shares of 100. A row is share, extension, type and points. Each
// log line is share (.ext) type [points], after a heading and an empty line.
TEST(RankCandidates, OutMaxCapsTheRowsAndSharesAreOfTheShownOnly) {
    const FakeLibrary lib{{60, 30, 10}, {"png", "zip", ""}, {"PNG image", "ZIP", "Data"}};
    int reads = 0;
    const AnalysisOutcome out = rankCandidates(lib.source(), [&] {
        ++reads;
        return QStringLiteral("2");
    });
    // The OutMax reader is called once per ranking, not once per row.
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(out.rows.size(), 2);
    EXPECT_EQ(out.rows[0], QStringList({" 66.7%", "png", "PNG image", "60"}));
    EXPECT_EQ(out.rows[1], QStringList({" 33.3%", "zip", "ZIP", "30"}));
    EXPECT_EQ(out.lines, QStringList({QStringLiteral("找到匹配类型，开始导出结果："), QString(),
                                      " 66.7% (.png) PNG image [60]", " 33.3% (.zip) ZIP [30]"}));
    EXPECT_TRUE(out.finished);
    EXPECT_TRUE(out.noMatchBox.isEmpty());
}

// A number caps the rows at the smaller of OutMax and the candidate count, and zero or a negative
// value shows none but still finishes. Text that is not a number, empty text and a value past the
// parse give no rows and finished false. In every case the lines are the two heading lines plus
// one per row.
TEST(RankCandidates, OutMaxCases) {
    const FakeLibrary lib{{5, 5}, {"a", "b"}, {"A", "B"}};
    struct Case {
        const char* outMax;
        int rows;
        bool finished;
    } cases[] = {{"0", 0, true},    {"1", 1, true}, {"100", 2, true},         {"-3", 0, true},
                 {"abc", 0, false}, {"", 0, false}, {"99999999999", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outMax);
        const AnalysisOutcome out =
            rankCandidates(lib.source(), [&] { return QString::fromLatin1(c.outMax); });
        EXPECT_EQ(out.rows.size(), c.rows);
        EXPECT_EQ(out.finished, c.finished);
        EXPECT_EQ(out.lines.size(), 2 + c.rows);
    }
}

// With no candidates the OutMax reader is never called. The lines begin with an empty line, and
// the message box text is the remaining four lines joined with carriage returns.
TEST(RankCandidates, NoCandidateGivesTheReasonsAndTheBoxWithoutReadingOutMax) {
    const FakeLibrary lib;
    bool read = false;
    const AnalysisOutcome out = rankCandidates(lib.source(), [&] {
        read = true;
        return QStringLiteral("5");
    });
    EXPECT_FALSE(read);
    EXPECT_TRUE(out.rows.isEmpty());
    EXPECT_TRUE(out.finished);
    ASSERT_EQ(out.lines.size(), 5);
    EXPECT_EQ(out.lines[0], QString());
    EXPECT_EQ(out.noMatchBox, out.lines.mid(1).join(QLatin1Char('\r')));
    EXPECT_EQ(out.lines[1], QStringLiteral("没有找到匹配的类型。原因可能是："));
}

} // namespace
