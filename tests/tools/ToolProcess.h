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

// stdinText is fed from a file, so standard input is never a terminal.
ProcessResult runTool(const std::string& program, const std::vector<std::string>& args,
                      const std::string& stdinText = {}, const std::filesystem::path& workDir = {});

std::vector<std::string> lines(const std::string& text);

std::string readFile(const std::filesystem::path& p);

} // namespace quarvex::test
