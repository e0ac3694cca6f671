#include "tools/Md5Mode.h"

#include "digest/md5.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace quarvex::tools {

std::string md5sumLine(const std::string& hex, const std::string& path) {
    const bool escape = path.find_first_of("\\\n\r") != std::string::npos;
    std::string line;
    line.reserve(hex.size() + path.size() + 4);
    if (escape)
        line += '\\';
    line += hex;
    line += "  ";
    for (char c : path) {
        if (!escape)
            line += c;
        else if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    line += '\n';
    return line;
}

namespace {

// Why a path that names no file has no digest.
std::string noFileReason(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    return std::strerror(ENOENT); // gone between the two looks
}

} // namespace

int runMd5Mode(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err) {
    int rc = 0;
    for (const std::string& path : paths) {
        std::string reason;
        Md5Digest digest;
        try {
            if (FileMD5Digest(path, digest) == Md5Outcome::Complete) {
                const std::string line = md5sumLine(DigestToHex(digest), path);
                std::fwrite(line.data(), 1, line.size(), out);
                continue;
            }
            reason = noFileReason(path);
        } catch (const Md5FileError& e) {
            reason = e.what();
        }
        std::fflush(out);
        std::fprintf(err, "quarvex-id: %s: %s\n", path.c_str(), reason.c_str());
        rc = 1;
    }
    if (std::fflush(out) != 0) {
        std::fprintf(err, "quarvex-id: write error: %s\n", std::strerror(errno));
        rc = 1;
    }
    return rc;
}

} // namespace quarvex::tools
