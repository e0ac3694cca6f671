/*
 * Runs quarvex-id on files written into the fixture's folder and checks its JSON and text answers,
 * how candidate shares are computed, how missing files are reported, folder recursion, name lists
 * read by several threads, and version, usage and package errors. Most runs go through the
 * fixture's id helper. The help and missing-package runs call runTool directly.
 */
#include "IdFixture.h"

#include <gtest/gtest.h>

using namespace quarvex::test;

// "SIXBYTES and more" matches Six, Three and One for 60, 30 and 10 points, so their shares are 60,
// 30 and 10 percent of 100. Other matches alone and gets 100 percent. Quotes and backslashes in
// names and types are JSON-escaped.
TEST_F(QuarvexId, JsonLinesCarryMimeAndSharesOfAllCandidates) {
    writeFile(dir_ / "six", "SIXBYTES and more");
    writeFile(dir_ / "we\"ird\\name", "OTHER");
    auto r = id({"--json", "six", "we\"ird\\name"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"path\": \"six\", \"candidates\": ["
              "{\"share\": 60.0, \"ext\": \"SIX\", \"type\": \"Six\", \"mime\": \"a/six\", "
              "\"points\": 60}, "
              "{\"share\": 30.0, \"ext\": \"THR/TRE\", \"type\": \"Three\", \"mime\": "
              "\"a/three\", \"points\": 30}, "
              "{\"share\": 10.0, \"ext\": \"\", \"type\": \"One \\\"quoted\\\" \\\\ type\", "
              "\"mime\": \"a/one\", \"points\": 10}]}\n"
              "{\"path\": \"we\\\"ird\\\\name\", \"candidates\": ["
              "{\"share\": 100.0, \"ext\": \"OTH\", \"type\": \"Other\", \"mime\": \"a/other\", "
              "\"points\": 50}]}\n");

    // Shares are of all candidates' points, so -n shows fewer but the same shares.
    for (const char* n : {"-n2", "--candidates=2"}) {
        // Limiting the output to two candidates drops the One entry but keeps 60.0 and 30.0,
        // because the total still counts its 10 points.
        EXPECT_EQ(id({"--json", n, "six"}).out,
                  "{\"path\": \"six\", \"candidates\": ["
                  "{\"share\": 60.0, \"ext\": \"SIX\", \"type\": \"Six\", \"mime\": \"a/six\", "
                  "\"points\": 60}, "
                  "{\"share\": 30.0, \"ext\": \"THR/TRE\", \"type\": \"Three\", \"mime\": "
                  "\"a/three\", \"points\": 30}]}\n")
            << n;
    }
    EXPECT_EQ(id({"--json", "-n", "1", "six"}).out,
              "{\"path\": \"six\", \"candidates\": [{\"share\": 60.0, \"ext\": \"SIX\", "
              "\"type\": \"Six\", \"mime\": \"a/six\", \"points\": 60}]}\n");
    EXPECT_EQ(id({"-n", "1", "six"}).out, "six\n   60.0% (.SIX) Six [60]\n");

    writeFile(dir_ / "nothing", "no definition starts like this");
    // A file that no definition matches still gets a line, with an empty candidate list.
    EXPECT_EQ(id({"--json", "nothing"}).out, "{\"path\": \"nothing\", \"candidates\": []}\n");
}

TEST_F(QuarvexId, TextOutputShowsShareExtensionTypeAndPoints) {
    writeFile(dir_ / "six", "SIXBYTES");
    auto r = id({"-n", "2", "six"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "six\n   60.0% (.SIX) Six [60]\n   30.0% (.THR/TRE) Three [30]\n");
}

// One unreadable name sets the status to 1 but does not stop the remaining files from being
// identified and printed.
TEST_F(QuarvexId, MissingFileIsReportedAndTheOthersStillAnswered) {
    writeFile(dir_ / "six", "SIXBYTES");
    auto r = id({"--json", "absent-file", "six"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("absent-file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file"), std::string::npos) << r.err;
    ASSERT_EQ(lines(r.out).size(), 1u);
    EXPECT_TRUE(r.out.starts_with("{\"path\": \"six\"")) << r.out;
}

TEST_F(QuarvexId, FoldersListsFromStandardInputAndThreadsKeepTheOrder) {
    std::filesystem::create_directories(dir_ / "tree" / "sub");
    writeFile(dir_ / "tree" / "b", "OTHER");
    writeFile(dir_ / "tree" / "sub" / "a", "SIXBYTES");
    writeFile(dir_ / "tree" / "a", "SIX");
    // Recursion lists files by path (a, then b, then sub). tree/a holds only SIX, so it misses Six
    // but matches Three and One, and Three takes 30 of 40 points, which is 75.0%.
    auto rec = id({"--json", "-n", "1", "-r", "tree"});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    auto got = lines(rec.out);
    ASSERT_EQ(got.size(), 3u) << rec.out;
    EXPECT_TRUE(got[0].starts_with(
        "{\"path\": \"tree/a\", \"candidates\": [{\"share\": 75.0, \"ext\": \"THR/TRE\""));
    EXPECT_TRUE(got[1].starts_with(
        "{\"path\": \"tree/b\", \"candidates\": [{\"share\": 100.0, \"ext\": \"OTH\""));
    EXPECT_TRUE(got[2].starts_with(
        "{\"path\": \"tree/sub/a\", \"candidates\": [{\"share\": 60.0, \"ext\": \"SIX\""));

    // Without -r a folder is one answer naming it.
    auto folder = id({"--json", "tree"});
    EXPECT_NE(folder.out.find("\"type\": \"Directory\""), std::string::npos) << folder.out;

    // Many files on four threads, listed in a file and on standard input:
    // input order kept.
    std::string list;
    std::vector<std::string> expected;
    for (int i = 0; i < 120; ++i) {
        // 37 and 120 share no factor, so (i * 37) % 120 visits every number below 120 exactly once
        // in a shuffled order (f0, f37, f74, f111, f28, ...). Output in this order shows the tool
        // keeps the list's order and does not sort it.
        std::string name = std::string("f").append(std::to_string((i * 37) % 120));
        writeFile(dir_ / name, i % 2 ? "OTHER" : "SIXBYTES");
        // Every third line ends in CRLF, and a blank line follows the list. Neither may become
        // part of a name, because exactly 120 answers are expected.
        list += name + (i % 3 ? "\n" : "\r\n");
        expected.push_back("{\"path\": \"" + name + "\", \"candidates\": [{\"share\": " +
                           (i % 2 ? "100.0, \"ext\": \"OTH\"" : "60.0, \"ext\": \"SIX\""));
    }
    writeFile(dir_ / "list.txt", list + "\n");
    for (const auto& args :
         {std::vector<std::string>{"--json", "-n", "1", "-j", "4", "-f", "-"},
          std::vector<std::string>{"--json", "-n1", "--jobs=4", "--files-from=list.txt"}}) {
        auto r = id(args, list + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto out = lines(r.out);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(out[i].starts_with(expected[i])) << i << ": " << out[i];
    }
}

TEST_F(QuarvexId, VersionUsageAndMissingPackage) {
    auto v = id({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_NE(v.out.find("quarvex-id "), std::string::npos);
    EXPECT_NE(v.out.find("\ndefinitions: 4\n"), std::string::npos) << v.out;

    auto help = runTool(QUARVEX_ID, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);

    // An unknown option, -n without its count and a thread count of zero each end with status 2
    // and a message.
    for (const auto& bad : {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"-n"},
                            std::vector<std::string>{"-j", "0", "x"}}) {
        auto r = id(bad);
        EXPECT_EQ(r.exitCode, 2) << bad[0];
        EXPECT_FALSE(r.err.empty());
    }
    writeFile(dir_ / "six", "SIXBYTES");
    // A package that does not exist ends the run with status 2, and the error output names the
    // file.
    auto noPackage =
        runTool(QUARVEX_ID, {"--defs", (dir_ / "none.qpk").string(), "six"}, {}, dir_.path());
    EXPECT_EQ(noPackage.exitCode, 2);
    EXPECT_NE(noPackage.err.find("none.qpk"), std::string::npos) << noPackage.err;
}
