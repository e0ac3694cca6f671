#include "tools/ProgramFolder.h"

#include <filesystem>

namespace quarvex::tools {

std::string programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    return exe.parent_path().string() + "/";
}

} // namespace quarvex::tools
