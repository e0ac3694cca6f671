#include "tools/ProgramFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace quarvex::tools {
namespace fs = std::filesystem;

namespace {

// Whether a file can be created in folder, found by creating one: permission
// bits alone do not tell (read-only mounts, access lists, root).
bool canCreateFilesIn(const std::string& folder) {
    std::string probe = folder + ".write-probe-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

// $XDG_DATA_HOME/quarvex/defs.qpk; a relative XDG_DATA_HOME is ignored.
fs::path userPackagePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return fs::path(data) / "quarvex" / "defs.qpk";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home) / ".local" / "share" / "quarvex" / "defs.qpk";
    return {};
}

} // namespace

std::string programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    return exe.parent_path().string() + "/";
}

std::string defsPackagePath() {
    const std::string folder = programFolder();
    std::error_code ec;
    if (fs::is_directory(folder, ec) && !canCreateFilesIn(folder)) {
        const fs::path user = userPackagePath();
        if (!user.empty() && fs::is_regular_file(user, ec))
            return user.string();
    }
    return folder + "defs.qpk";
}

} // namespace quarvex::tools
