/*
 * Tests the definition source format through SourceParser and parsePattern. parse reads one source
 * text under a given file name; finish then runs the checks that need every definition, such as
 * duplicate names across files. Each parsed definition carries the line of its type line. Each
 * error carries a file, a line and a message, which toString joins as "file:line: message". The
 * tests cover every clause syntax, pattern round trips through toSource, one error per kind of
 * fault, and a clean parse of the project's own core sources.
 */
#include "engine/SourceParser.h"

#include <gtest/gtest.h>

using namespace quarvex;

namespace {

const char* kHeader = "type = Sample\next = SMP\nmime = application/x-sample\n";

} // namespace

TEST(SourceParser, ReadsEverySyntaxOfTheFormat) {
    SourceParser p;
    // Type, ext, mime and weight are not clauses. That leaves eleven clauses in order: at 0, at
    // 0x0C, the range, end, has, opt has, not at, text, entry, gz at and opt gz has. finish is not
    // called here, so only per-line checks apply.
    p.parse(R"(# comment line

type = Portable Network Graphics
ext  = PNG
mime = image/png
at 0       = 89 50 4E 47 0D 0A 1A 0A
at 0x0C    = "IHDR"
at 4..8    = ?? i"ab" "\x01\\\"\n\r\t\0"
end -12    = 00 00 00 00 "IEND" AE 42 60 82
has        = "IDAT"
opt has    = "tEXt"
not at 1   = 00
text       = utf8
entry      = "word/"
gz at 257  = "ustar"
opt gz has = "<svg"
weight     = 3
type = No Extension
ext  =
mime = audio/ogg; codecs=opus
has = "x"
)",
            "a.qdef");
    ASSERT_TRUE(p.errors().empty()) << p.errors()[0].toString();
    ASSERT_EQ(p.definitions().size(), 2u);
    const Definition& d = p.definitions()[0].def;
    EXPECT_EQ(p.definitions()[0].line, 3);
    EXPECT_EQ(d.type, "Portable Network Graphics");
    EXPECT_EQ(d.weight, 3u);
    ASSERT_EQ(d.clauses.size(), 11u);
    using K = Clause::Kind;
    using M = Clause::Mode;
    EXPECT_EQ(d.clauses[1].kind, K::At);
    EXPECT_EQ(d.clauses[1].from, 12u);
    const Clause& range = d.clauses[2];
    EXPECT_EQ(range.kind, K::AtRange);
    EXPECT_EQ(range.from, 4u);
    EXPECT_EQ(range.to, 8u);
    EXPECT_EQ(range.pattern.bytes,
              (std::vector<std::uint8_t>{0, 'a', 'b', 1, '\\', '"', '\n', '\r', '\t', 0}));
    EXPECT_EQ(range.pattern.flags[0], Pattern::Any);
    EXPECT_EQ(range.pattern.flags[1], Pattern::NoCase);
    EXPECT_EQ(range.pattern.flags[3], Pattern::Exact);
    EXPECT_EQ(d.clauses[3].kind, K::End);
    // end -12 is stored as a positive distance from the end, 12.
    EXPECT_EQ(d.clauses[3].from, 12u);
    EXPECT_EQ(d.clauses[5].mode, M::Optional);
    EXPECT_EQ(d.clauses[6].mode, M::Not);
    EXPECT_EQ(d.clauses[7].kind, K::Text);
    EXPECT_EQ(d.clauses[7].text, "utf8");
    EXPECT_EQ(d.clauses[8].kind, K::Entry);
    EXPECT_EQ(d.clauses[9].kind, K::GzAt);
    EXPECT_EQ(d.clauses[9].from, 257u);
    EXPECT_EQ(d.clauses[10].kind, K::GzHas);
    EXPECT_EQ(d.clauses[10].mode, M::Optional);
    // An empty ext is accepted, and so is a mime value with parameters after a semicolon.
    EXPECT_EQ(p.definitions()[1].def.ext, "");
}

TEST(SourceParser, PatternSourceFormReadsBackTheSame) {
    for (const char* text :
         {"89 50 4E 47", "?? ?? \"ustar\" 00", "i\"<html\" 20", "\"a\" 0A \"bcd\""}) {
        Pattern p, q;
        std::string err;
        ASSERT_TRUE(parsePattern(text, p, err)) << text << ": " << err;
        // A pattern printed by toSource must parse back to an equal pattern, including wildcards
        // and case-folded runs.
        ASSERT_TRUE(parsePattern(p.toSource(), q, err)) << p.toSource() << ": " << err;
        EXPECT_EQ(p, q) << text << " -> " << p.toSource();
    }
}

TEST(SourceParser, ReportsEachFaultWithFileAndLine) {
    struct Case {
        std::string source;
        int line;
        const char* message;
    };
    const std::string h = kHeader; // lines 1-3
    // Offset limits: at 65535 with two bytes would reach byte 65536. end -1 is shorter than its
    // two-byte pattern. end -5000 exceeds 4096. gz at 4096 is past the decompressed limit. The
    // definition-level faults (missing ext or mime, no required evidence, duplicates) are reported
    // at the type line.
    const Case cases[] = {
        {h + "at 0 = 4G", 4, "bad hex byte '4G'"},
        {h + "at 0 = 4", 4, "bad hex byte '4'"},
        {h + "at 0 = \"open", 4, "closing quote"},
        {h + "at 0 = \"a\\q\"", 4, "unknown escape"},
        {h + "at 0 =", 4, "empty pattern"},
        {h + "at x = 00", 4, "bad offset 'x'"},
        {h + "at 65535 = 00 00", 4, "within the first 65536 bytes"},
        {h + "at 9..3 = 00", 4, "range end before its start"},
        {h + "end 4 = 00", 4, "bad end offset"},
        {h + "end -5000 = 00", 4, "at most 4096"},
        {h + "end -1 = 00 00", 4, "at least the pattern's size"},
        {h + "colour = red", 4, "unknown key 'colour'"},
        {h + "opt = 00", 4, "missing key after 'opt'"},
        {h + "has 00", 4, "expected 'key = value'"},
        {h + "text = Python!", 4, "lower-case word"},
        {h + "weight = 0\nhas = \"a\"", 4, "weight must be"},
        {h + "gz at 4096 = 00", 4, "decompressed"},
        {"ext = PNG\n", 1, "before the first type line"},
        {"type = A\next = A\nhas = \"a\"\n", 1, "no mime line"},
        {"type = A\nmime = a/b\nhas = \"a\"\n", 1, "no ext line"},
        {"type = A\next = png\nmime = a/b\nhas = \"a\"\n", 2, "ext must be upper case"},
        {"type = A\next = A\nmime = nothing\nhas = \"a\"\n", 3, "mime must look like"},
        {"\n\ntype = A\next = A\nmime = a/b\nopt has = \"a\"\n", 3, "no required evidence"},
        {"type = A\next = A\nmime = a/b\nhas = \"a\"\ntype = A\next = A\nmime = a/b\nhas = \"b\"\n",
         5, "duplicate type name 'A' (first at f.qdef:1)"},
    };
    // finish is called so the whole-definition checks also run. Only the first error is compared.
    for (const Case& c : cases) {
        SourceParser p;
        p.parse(c.source, "f.qdef");
        p.finish();
        ASSERT_FALSE(p.errors().empty()) << c.source;
        const SourceError& e = p.errors().front();
        EXPECT_EQ(e.file, "f.qdef") << c.source;
        EXPECT_EQ(e.line, c.line) << c.source << "\n-> " << e.toString();
        EXPECT_NE(e.message.find(c.message), std::string::npos)
            << c.source << "\n-> " << e.toString();
    }
}

TEST(SourceParser, DuplicateNamesAreFoundAcrossFiles) {
    SourceParser p;
    p.parse("type = Same\next = A\nmime = a/b\nhas = \"a\"\n", "one.qdef");
    p.parse("# other\ntype = Same\next = B\nmime = a/b\nhas = \"b\"\n", "two.qdef");
    p.finish();
    ASSERT_EQ(p.errors().size(), 1u);
    EXPECT_EQ(p.errors()[0].toString(),
              "two.qdef:2: duplicate type name 'Same' (first at one.qdef:1)");
}

TEST(SourceParser, TheProjectsCoreDefinitionsParseCleanly) {
    SourceParser p;
    // QUARVEX_DEFS_SRC names the folder of definition sources. Only files whose names start with
    // "core-" are parsed, and every error becomes a failure.
    for (const auto& e : std::filesystem::directory_iterator(QUARVEX_DEFS_SRC))
        if (e.path().filename().string().starts_with("core-"))
            p.parseFile(e.path());
    p.finish();
    for (const auto& e : p.errors())
        ADD_FAILURE() << e.toString();
    EXPECT_GE(p.definitions().size(), 50u);
}
