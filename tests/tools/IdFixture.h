// The quarvex-id tests' fixture: a temporary folder with a small package of
// invented types.
#pragma once

#include "ToolProcess.h"

#include <gtest/gtest.h>

namespace quarvex::test {

// Three definitions that all match files starting "SIXBYT": 60, 30 and 10
// points (ten per fixed byte), and one for files starting "OTHER".
inline constexpr const char* kSource = R"(
type = Six
ext = SIX
mime = a/six
at 0 = "SIXBYT"
type = Three
ext = THR/TRE
mime = a/three
at 0 = "SIX"
type = One "quoted" \ type
ext =
mime = a/one
at 0 = "S"
type = Other
ext = OTH
mime = a/other
at 0 = "OTHER"
)";

class QuarvexId : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_ / "src");
        writeFile(dir_ / "src" / "test.qdef", kSource);
        auto r =
            runTool(QUARVEX_DEFS, {"build", "--src", (dir_ / "src").string(), "--out", package()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string package() const { return (dir_ / "defs.qpk").string(); }
    // quarvex-id with the test package only, run in the test's folder.
    ProcessResult id(std::vector<std::string> args, const std::string& input = {}) {
        ToolRun run;
        run.stdinText = input;
        return id(std::move(args), run);
    }
    ProcessResult id(std::vector<std::string> args, ToolRun run) {
        args.insert(args.begin(), {"--no-user-defs", "--defs", package()});
        if (run.workDir.empty())
            run.workDir = dir_.path();
        return runTool(QUARVEX_ID, args, run);
    }
    TempDir dir_;
};

} // namespace quarvex::test
