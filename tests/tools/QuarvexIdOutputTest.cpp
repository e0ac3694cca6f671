// What quarvex-id prints for scripts: MIME types, brief lines, extension
// checks, escaped and non-UTF-8 names, and what happens when the output
// cannot be written.
#include "IdFixture.h"
#include "engine/Package.h"

using namespace quarvex::test;
namespace fs = std::filesystem;

// Each case checks one output form: --mime-type prints the name, a colon and the type, -b leaves
// the name out, and without --mime-type -b keeps only the percentage lines. An empty file, an
// unmatched file and a folder get inode/x-empty, application/octet-stream and inode/directory.
TEST_F(QuarvexId, MimeTypeAndBriefLines) {
    writeFile(dir_ / "six", "SIXBYTES");
    writeFile(dir_ / "empty", "");
    writeFile(dir_ / "unknown", "nothing starts like this");
    fs::create_directory(dir_ / "folder");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--mime-type", "six", "empty", "unknown", "folder"},
         "six: a/six\nempty: inode/x-empty\nunknown: application/octet-stream\n"
         "folder: inode/directory\n"},
        {{"--mime-type", "-b", "six", "unknown"}, "a/six\napplication/octet-stream\n"},
        {{"--brief", "--mime-type", "-n", "1", "six"}, "a/six\n"},
        {{"-b", "-n", "2", "six"}, "   60.0% (.SIX) Six [60]\n   30.0% (.THR/TRE) Three [30]\n"},
    };
    for (const auto& c : cases) {
        auto r = id(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
    }
    // The MIME type is that of the best candidate, without its parameters.
    fs::create_directory(dir_ / "p");
    // The MIME type carries a parameter after a semicolon, and the check below expects text/x-par
    // alone, so the parameter is dropped.
    writeFile(dir_ / "p" / "p.qdef", "type = Param\next = PAR\nmime = text/x-par; charset=utf-8\n"
                                     "at 0 = \"PARAM\"\n");
    ASSERT_EQ(runTool(QUARVEX_DEFS,
                      {"build", "--src", (dir_ / "p").string(), "--out", (dir_ / "p.qpk").string()})
                  .exitCode,
              0);
    writeFile(dir_ / "param", "PARAMETERS");
    EXPECT_EQ(id({"--defs", (dir_ / "p.qpk").string(), "--mime-type", "param"}).out,
              "param: text/x-par\n");

    // These pairings are refused as usage errors with status 2 instead of one option quietly
    // overriding the other.
    EXPECT_EQ(id({"--json", "-b", "six"}).exitCode, 2);
    EXPECT_EQ(id({"--mime-type", "--ext-check", "six"}).exitCode, 2);
}

TEST_F(QuarvexId, ExtCheckNamesOnlyMisnamedFiles) {
    // Content of type Six (.SIX), Three (.THR or .TRE), Other (.OTH).
    struct File {
        const char* name;
        const char* content;
    };
    // Only the last extension counts and case is ignored. UPPER.SIX and alt.tre pass, x.six.bak is
    // judged by .bak, and noext and .hidden are not reported.
    const File files[] = {{"photo.oth", "SIXBYTES"}, {"right.six", "SIXBYTES"},
                          {"UPPER.SIX", "SIXBYTES"}, {"alt.tre", "SIXxx"},
                          {"noext", "SIXBYTES"},     {".hidden", "SIXBYTES"},
                          {"wrong.six", "OTHER"},    {"x.six.bak", "SIXBYTES"}};
    std::vector<std::string> args = {"--ext-check"};
    for (const auto& f : files) {
        writeFile(dir_ / f.name, f.content);
        args.push_back(f.name);
    }
    auto text = id(args);
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "photo.oth: extension .oth, expected .SIX (Six)\n"
                        "wrong.six: extension .six, expected .OTH (Other)\n"
                        "x.six.bak: extension .bak, expected .SIX (Six)\n");

    // alt.tre matches, so it gets no line at all. The found extension is shown without its dot and
    // as written in the name; the expected ones are shown as the definition spells them.
    auto json = id({"--ext-check", "--json", "-n1", "alt.tre", "photo.oth"});
    EXPECT_EQ(json.out, "{\"path\": \"photo.oth\", \"ext_check\": {\"found\": \"oth\", "
                        "\"expected\": [\"SIX\"]}, \"candidates\": [{\"share\": 60.0, \"ext\": "
                        "\"SIX\", \"type\": \"Six\", \"mime\": \"a/six\", \"points\": 60}]}\n");
    // Several usual extensions are all listed.
    writeFile(dir_ / "three.oth", "SIXxx");
    EXPECT_EQ(id({"--ext-check", "-b", "three.oth"}).out,
              "extension .oth, expected .THR/.TRE (Three)\n");
}

// Text output writes control characters as \n, \t, \r or \x with two uppercase hex digits, and
// doubles the backslash before x in this name, so the printed name cannot pass for another result
// line or for an escape.
TEST_F(QuarvexId, ControlCharactersInNamesAreEscapedInText) {
    // A name that would otherwise forge a second answer and recolour the terminal.
    const std::string evil = "evil\n   100.0% (.EXE) Forged\x1b[31m\t\\x";
    const std::string shown = "evil\\n   100.0% (.EXE) Forged\\x1B[31m\\t\\\\x";
    writeFile(dir_ / evil, "SIXBYTES");
    EXPECT_EQ(id({"-n1", evil}).out, shown + "\n   60.0% (.SIX) Six [60]\n");
    EXPECT_EQ(id({"--mime-type", evil}).out, shown + ": a/six\n");
    auto missing = id({"gone\r\x07"});
    EXPECT_NE(missing.err.find("quarvex-id: gone\\r\\x07: No such file"), std::string::npos)
        << missing.err;
    // Texts from a package are escaped too: it may come from anywhere.
    quarvex::Definition d;
    // The type, extension and MIME texts carry an escape sequence, a newline and a bell, to check
    // that package texts go through the same escaping as names.
    d.type = "Red\x1b[31m type";
    d.ext = "R\nX";
    d.mime = "a/\x07"
             "bell";
    quarvex::Clause at;
    std::string error;
    // The single clause matches the four bytes written to red, so Red is the only candidate and
    // holds a 100.0% share.
    ASSERT_TRUE(quarvex::parsePattern("\"REDX\"", at.pattern, error)) << error;
    d.clauses.push_back(at);
    quarvex::Package hostile;
    hostile.definitions.push_back(d);
    auto bytes = hostile.serialize();
    writeFile(dir_ / "hostile.qpk", quarvex::test::Bytes(bytes.begin(), bytes.end()));
    writeFile(dir_ / "red", "REDX");
    auto red = id({"--defs", (dir_ / "hostile.qpk").string(), "red"});
    // The share column is right-aligned to eight characters, so "  100.0%" has one leading space
    // fewer than "   60.0%".
    EXPECT_EQ(red.out, "red\n  100.0% (.R\\nX) Red\\x1B[31m type [40]\n") << red.err;
    EXPECT_EQ(id({"--defs", (dir_ / "hostile.qpk").string(), "--mime-type", "red"}).out,
              "red: a/\\x07bell\n");

    // Plain names, UTF-8 included, and lone backslashes stay as they are.
    writeFile(dir_ / "中文 a\\b", "SIXBYTES");
    // The backslash before b stays single, unlike the one before x in the forged name, and UTF-8
    // bytes pass through unescaped.
    EXPECT_EQ(id({"--mime-type", "中文 a\\b"}).out, "中文 a\\b: a/six\n");
}

// \xed\xa0\x80 has the shape of a three-byte sequence but encodes a surrogate, which UTF-8
// forbids, so all three bytes are escaped. Both bytes of the cut-short \xe4\xb8 are escaped as
// well.
TEST_F(QuarvexId, NamesThatAreNotUtf8KeepTheirBytesInJson) {
    // Latin-1 "café", a stray continuation byte, a cut-short sequence and a
    // UTF-8-encoded surrogate: each byte that is not UTF-8 becomes \udcXX.
    const std::string name = "caf\xe9-\x80-\xe4\xb8-\xed\xa0\x80-ok\xc3\xa9";
    writeFile(dir_ / name, "OTHER");
    auto r = id({"--json", name});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"path\": \"caf\\udce9-\\udc80-\\udce4\\udcb8-\\udced\\udca0\\udc80-ok"
                     "\xc3\xa9\", \"candidates\": [{\"share\": 100.0, \"ext\": \"OTH\", "
                     "\"type\": \"Other\", \"mime\": \"a/other\", \"points\": 50}]}\n");
}

// /dev/full opens normally but fails every write with ENOSPC. Each mode, --version and --help
// included, must notice that failure and exit 1 instead of 0.
TEST_F(QuarvexId, WriteErrorsEndWithAMessageAndFailure) {
    writeFile(dir_ / "six", "SIXBYTES");
    ToolRun full;
    full.stdoutPath = "/dev/full";
    for (const auto& args :
         {std::vector<std::string>{"six"}, std::vector<std::string>{"--json", "six"},
          std::vector<std::string>{"--mime-type", "six"}, std::vector<std::string>{"--md5", "six"},
          std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"}}) {
        auto r = id(args, full);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_NE(r.err.find("write error: No space left on device"), std::string::npos)
            << args[0] << ": " << r.err;
    }
}
