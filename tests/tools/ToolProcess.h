// Runs a tool as a real process with given standard input, capturing its
// output, error output and exit status.
#pragma once

#include "../engine/EngineFixtures.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarvex::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct ToolRun {
    std::string stdinText;
    // Standard input is a pipe written while the tool runs, else a regular
    // file holding stdinText (never a terminal either way).
    bool stdinPipe = false;
    std::filesystem::path workDir;
    std::vector<std::string> env;  // NAME=value, added to or replacing the test's own
    std::string stdoutPath;        // write standard output there (e.g. /dev/full), not captured
    std::vector<std::string> wrap; // a command the tool runs under (e.g. setpriv ...)
};

ProcessResult runTool(const std::string& program, const std::vector<std::string>& args,
                      const ToolRun& run);

inline ProcessResult runTool(const std::string& program, const std::vector<std::string>& args,
                             const std::string& stdinText = {},
                             const std::filesystem::path& workDir = {}) {
    ToolRun run;
    run.stdinText = stdinText;
    run.workDir = workDir;
    return runTool(program, args, run);
}

std::vector<std::string> lines(const std::string& text);

std::string readFile(const std::filesystem::path& p);

} // namespace quarvex::test
