// Which definitions quarvex-id uses: several packages, and those a user keeps
// in their own folder, as sources or compiled.
#include "IdFixture.h"

#include <chrono>

using namespace quarvex::test;
namespace fs = std::filesystem;

namespace {

// A type the shipped test package does not know.
const char* kMine = "type = Mine\next = MIN\nmime = a/mine\nat 0 = \"MINE\"\n";

} // namespace

TEST_F(QuarvexId, SeveralPackagesAreUsedTogether) {
    fs::create_directory(dir_ / "more");
    writeFile(dir_ / "more" / "m.qdef", kMine);
    ASSERT_EQ(runTool(QUARVEX_DEFS, {"build", "--src=" + (dir_ / "more").string(),
                                     "--out=" + (dir_ / "more.qpk").string()})
                  .exitCode,
              0);
    writeFile(dir_ / "mine", "MINEFIELD");
    writeFile(dir_ / "six", "SIXBYTES");
    auto r = id({"--defs=" + (dir_ / "more.qpk").string(), "--mime-type", "mine", "six"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "mine: a/mine\nsix: a/six\n");
    EXPECT_NE(
        id({"--defs", (dir_ / "more.qpk").string(), "--version"}).out.find("\ndefinitions: 5\n"),
        std::string::npos);
    // A named package that cannot be loaded is a usage error, as ever.
    EXPECT_EQ(id({"--defs", (dir_ / "none.qpk").string(), "six"}).exitCode, 2);
}

TEST_F(QuarvexId, UserDefinitionsCountWithoutRebuildingThePackage) {
    TempDir data;
    const fs::path folder = data / "quarvex" / "defs";
    fs::create_directories(folder);
    writeFile(dir_ / "mine", "MINEFIELD");
    ToolRun run;
    run.workDir = dir_.path();
    run.env = {"XDG_DATA_HOME=" + data.path().string()};
    // The fixture's id() leaves the user's folder out; these runs use it.
    auto withUser = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--defs", package()});
        return runTool(QUARVEX_ID, args, run);
    };
    EXPECT_EQ(withUser({"--mime-type", "mine"}).out, "mine: application/octet-stream\n");

    // A source dropped into the folder is compiled on the fly.
    writeFile(folder / "mine.qdef", kMine);
    auto r = withUser({"--mime-type", "mine"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "mine: a/mine\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_NE(withUser({"--version"}).out.find("definitions: 5\nof them from the user's folder: 1"),
              std::string::npos);
    EXPECT_EQ(id({"--mime-type", "mine"}).out, "mine: application/octet-stream\n")
        << "--no-user-defs leaves them out";

    // Compiled by quarvex-defs build --user, the package there is used while
    // it is newer than the sources and the folder: the source, broken since
    // but older, is not even read.
    auto built = runTool(QUARVEX_DEFS, {"build", "--user"}, run);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ASSERT_TRUE(fs::exists(folder / "user.qpk"));
    EXPECT_GE(fs::last_write_time(folder / "user.qpk"), fs::last_write_time(folder));
    const std::string broken = "type = Mine\next = MIN\nmime = a/mine\nat 0 = ZZ\n";
    writeFile(folder / "mine.qdef", broken);
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(folder / "mine.qdef", hourAgo);
    auto compiled = withUser({"--mime-type", "mine"});
    EXPECT_EQ(compiled.out, "mine: a/mine\n");
    EXPECT_TRUE(compiled.err.empty()) << compiled.err;

    // A newer source makes the package stale and the sources count again; a
    // faulty one is named and left out, the others still count.
    writeFile(folder / "other.qdef", "type = Other mine\next = OMN\nmime = a/other-mine\n"
                                     "at 0 = \"MIN\"\n");
    auto warned = withUser({"--mime-type", "mine"});
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_EQ(warned.out, "mine: a/other-mine\n");
    EXPECT_NE(warned.err.find("warning: " + (folder / "mine.qdef").string() + ":4: bad hex"),
              std::string::npos)
        << warned.err;
}
