// Where quarvex-id takes its files from: standard input as data, lists of
// names, folders; how many threads it starts.
#include "IdFixture.h"

#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarvex::test;
namespace fs = std::filesystem;

namespace {

// A ZIP archive larger than the blocks read at both ends, whose last member's
// name shows only in its central directory, and a type that needs it.
const char* kDeepZipSource = R"(
type = Deep archive
ext = DZ
mime = a/deep
at 0 = "PK" 03 04
entry = "deep/marker"
type = Tailed stream
ext = TLS
mime = a/tailed
at 0 = "TLSTREAM"
end -8 = "TAILMARK"
)";

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

} // namespace

TEST_F(QuarvexId, DashIdentifiesTheDataOnStandardInputLikeTheSameFile) {
    fs::create_directory(dir_ / "deep");
    writeFile(dir_ / "deep" / "deep.qdef", kDeepZipSource);
    ASSERT_EQ(runTool(QUARVEX_DEFS, {"build", "--src", (dir_ / "deep").string(), "--out",
                                     (dir_ / "deep.qpk").string()})
                  .exitCode,
              0);
    // A stored member of random data puts the directory beyond the first
    // 64 KiB; a long stream puts its marker megabytes after the head.
    // Many members after the marker put its directory entry more than the
    // last 4 KiB before the end.
    std::vector<std::pair<std::string, std::string>> members = {
        {"first.bin", randomBytes(150000, 1)}, {"deep/marker", "x"}};
    for (int i = 0; i < 300; ++i)
        members.push_back({"filler/a-rather-long-member-name-" + std::to_string(i), "y"});
    writeZip(dir_ / "big.zip", members, /*store=*/true);
    writeFile(dir_ / "long.bin", "TLSTREAM" + randomBytes(3 * 1024 * 1024, 2) + "TAILMARK");
    writeFile(dir_ / "small", "SIXBYTES");

    struct Case {
        const char* file;
        const char* type;
    };
    for (const Case& c :
         {Case{"small", "\"type\": \"Six\""}, Case{"big.zip", "\"type\": \"Deep archive\""},
          Case{"long.bin", "\"type\": \"Tailed stream\""}}) {
        std::string data = readFile(dir_ / c.file);
        std::vector<std::string> args = {"--defs", (dir_ / "deep.qpk").string(), "--json", "-n1"};
        auto named = args, dash = args;
        named.push_back(c.file);
        dash.push_back("-");
        auto byName = id(named);
        ASSERT_EQ(byName.exitCode, 0) << byName.err;
        EXPECT_NE(byName.out.find(c.type), std::string::npos) << c.file << ": " << byName.out;
        std::string expected = "{\"path\": \"-\"" + byName.out.substr(byName.out.find(','));

        for (bool pipe : {true, false}) {
            ToolRun run;
            run.stdinText = data;
            run.stdinPipe = pipe;
            auto r = id(dash, run);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, expected) << c.file << (pipe ? " through a pipe" : " redirected");
        }
    }
    // md5sum's way: the digest of standard input, named "-".
    ToolRun run;
    run.stdinText = "abc";
    run.stdinPipe = true;
    auto md5 = runTool(QUARVEX_ID, {"--md5", "-"}, run);
    EXPECT_EQ(md5.out, "900150983cd24fb0d6963f7d28e17f72  -\n") << md5.err;
}

TEST_F(QuarvexId, ListsOfNamesOneALineOrNulSeparated) {
    writeFile(dir_ / "six", "SIXBYTES");
    writeFile(dir_ / "other", "OTHER");
    writeFile(dir_ / "two\nlines", "OTHER");
    writeFile(dir_ / "lf.txt", "six\r\n\nother\n");
    writeFile(dir_ / "nul.bin", std::string("two\nlines\0six\0\0", 15));
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {{"-f", "lf.txt"}, "", {"six", "other"}},
        {{"--files-from=lf.txt", "-f", "lf.txt"}, "", {"six", "other", "six", "other"}},
        {{"-f", "-"}, "other\nsix", {"other", "six"}},
        {{"other", "-f", "-"}, "six\n", {"other", "six"}},
        {{"-0", "-f", "nul.bin"}, "", {"two\\nlines", "six"}},
        {{"--null", "--files-from", "-"}, std::string("six\0other\0", 10), {"six", "other"}},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.begin(), {"--json", "-n1"});
        auto r = id(args, c.stdinText);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << " " << r.err;
        auto got = lines(r.out);
        ASSERT_EQ(got.size(), c.paths.size()) << c.args[0] << "\n" << r.out;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].starts_with("{\"path\": \"" + c.paths[i] + "\""))
                << c.args[0] << ": " << got[i];
    }

    // A list that cannot be read is named; the other inputs are answered.
    auto missing = id({"-f", "no-such-list", "six"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no-such-list: cannot read the list: No such file"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out, "six\n   60.0% (.SIX) Six [60]\n   30.0% (.THR/TRE) Three [30]\n"
                           "   10.0% (.) One \"quoted\" \\ type [10]\n");

    // Standard input is either the data or the list, not both.
    auto both = id({"-", "-f", "-"}, "six\n");
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.out.empty());
}

TEST_F(QuarvexId, ListLineHoldingANulIsRejectedNotShortened) {
    // "si" exists, so a name cut at the NUL would be identified as a file.
    writeFile(dir_ / "si", "SIXBYTES");
    writeFile(dir_ / "six", "SIXBYTES");
    writeFile(dir_ / "other", "OTHER");
    std::string list("six\nsi\0x\nother\n", 15);
    for (bool fromFile : {true, false}) {
        writeFile(dir_ / "list", list);
        auto r =
            fromFile ? id({"--json", "-n1", "-f", "list"}) : id({"--json", "-n1", "-f", "-"}, list);
        EXPECT_EQ(r.exitCode, 1);
        std::string label = fromFile ? "list" : "-";
        EXPECT_NE(r.err.find(label + ":2: si\\x00x: the name holds a NUL byte"), std::string::npos)
            << r.err;
        auto got = lines(r.out);
        ASSERT_EQ(got.size(), 2u) << r.out;
        EXPECT_TRUE(got[0].starts_with("{\"path\": \"six\"")) << got[0];
        EXPECT_TRUE(got[1].starts_with("{\"path\": \"other\"")) << got[1];
    }
}

TEST_F(QuarvexId, WithoutFileOrListOnlyTheUsage) {
    writeFile(dir_ / "six", "SIXBYTES");
    for (const auto& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--json", "-r"}}) {
        // Names waiting on standard input are not read implicitly.
        auto r = id(args, "six\n");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("Usage: quarvex-id"), std::string::npos) << r.err;
    }
}

TEST_F(QuarvexId, HugeThreadCountsAreCappedAndKeepTheOrder) {
    std::vector<std::string> names;
    std::string list;
    for (int i = 0; i < 200; ++i) {
        names.push_back("f" + std::to_string(i));
        writeFile(dir_ / names.back(), i % 3 ? "OTHER" : "SIXBYTES");
        list += names.back() + "\n";
    }
    writeFile(dir_ / "list", list);
    for (const auto& args : {std::vector<std::string>{"-j", "100000", "f0", "f1", "f2"},
                             std::vector<std::string>{"-j100000", "-f", "list"},
                             std::vector<std::string>{"--jobs=4294967295", "-f", "list"}}) {
        auto withArgs = args;
        withArgs.insert(withArgs.begin(), {"--json", "-n1"});
        auto r = id(withArgs);
        ASSERT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
        auto got = lines(r.out);
        ASSERT_EQ(got.size(), args.size() == 5 ? 3u : names.size()) << args[0];
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].starts_with("{\"path\": \"" + names[i] +
                                           "\", \"candidates\": "
                                           "[{\"share\": " +
                                           (i % 3 ? "100.0" : "60.0")))
                << got[i];
    }
}

TEST_F(QuarvexId, ThreadsThatCannotBeCreatedAreDoneWithout) {
    // Under a limit of one process for its user, no worker thread can start.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 ||
        ::access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "needs root, setpriv and prlimit to run under another user's limit";
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    std::vector<std::string> args = {"--mime-type", "-j", "8"};
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        std::string name = "f" + std::to_string(i);
        writeFile(dir_ / name, i % 2 ? "OTHER" : "SIXBYTES");
        args.push_back(name);
        expected += name + (i % 2 ? ": a/other\n" : ": a/six\n");
    }
    ToolRun run;
    // A user id of no one, so that only this process counts against the limit.
    // LeakSanitizer needs a thread of its own at exit, which the limit refuses
    // too, so a sanitizer build checks for leaks everywhere but here.
    run.wrap = {
        "/usr/bin/prlimit", "--nproc=1:1",    "/usr/bin/setpriv", "--reuid=54321",
        "--regid=54321",    "--clear-groups", "/usr/bin/env",     "ASAN_OPTIONS=detect_leaks=0"};
    auto r = id(args, run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST_F(QuarvexId, UnreadableFoldersUnderRecursionAreNamedAndFail) {
    fs::create_directories(dir_ / "tree" / "locked");
    fs::create_directories(dir_ / "tree" / "open");
    writeFile(dir_ / "tree" / "a", "SIXBYTES");
    writeFile(dir_ / "tree" / "locked" / "hidden", "OTHER");
    writeFile(dir_ / "tree" / "open" / "b", "OTHER");
    ToolRun run;
    if (::geteuid() == 0) {
        // Root reads any folder; the tool runs as an unprivileged user instead.
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "running as root without setpriv";
        run.wrap = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    }
    fs::permissions(dir_ / "tree" / "locked", fs::perms::none);
    for (const auto& mode : {std::vector<std::string>{"--json", "-n1", "-r", "tree"},
                             std::vector<std::string>{"--md5", "-r", "tree"}}) {
        auto r = id(mode, run);
        EXPECT_EQ(r.exitCode, 1) << mode[0] << ": " << r.err;
        EXPECT_NE(r.err.find("quarvex-id: tree/locked: cannot read the folder: Permission denied"),
                  std::string::npos)
            << mode[0] << ": " << r.err;
        auto got = lines(r.out);
        ASSERT_EQ(got.size(), 2u) << mode[0] << ": " << r.out;
        EXPECT_NE(got[0].find("tree/a"), std::string::npos) << got[0];
        EXPECT_NE(got[1].find("tree/open/b"), std::string::npos) << got[1];
    }
    fs::permissions(dir_ / "tree" / "locked", fs::perms::owner_all);
}
