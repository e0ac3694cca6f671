/*
 * Prints an md5sum-style line for each input and a message for each failure. runMd5Mode pulls
 * items from the supplied source, digests standard input through digestStream and named files
 * through FileMD5Digest, formats the result with md5sumLine and writes it. When a file cannot be
 * digested, noFileReason turns its path into an errno text.
 */
#include "tools/Md5Mode.h"

#include "digest/md5.h"
#include "tools/IdOutput.h"
#include "tools/StreamSample.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarvex::tools {

std::string md5sumLine(const std::string& hex, const std::string& path) {
    // The whole line is escaped only when the path needs it. A path of a, line feed, b gives a
    // backslash, the hex, two spaces, then a, backslash, n, b. A path without these three
    // characters is copied byte for byte.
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
    // Most misses are explained by stat's own errno; a folder exists but has no digest, so it gets
    // EISDIR.
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    return std::strerror(ENOENT); // gone between the two looks
}

// The digest of everything readable from fd; false with errno set on a read error.
bool digestStream(int fd, Md5Digest& digest) {
    Md5Context ctx;
    MD5Init(ctx);
    std::vector<std::uint8_t> buf(Md5BlockSize * 4);
    std::size_t got = 0;
    do {
        if (!readSome(fd, buf.data(), buf.size(), got))
            return false;
        MD5Update(ctx, buf.data(), got);
    } while (got == buf.size());
    MD5Final(digest, ctx);
    return true;
}

} // namespace

int runMd5Mode(const std::function<std::optional<InputItem>()>& next, std::FILE* out,
               std::FILE* err) {
    int rc = 0;
    while (auto item = next()) {
        const std::string& path = item->path;
        std::string reason;
        Md5Digest digest;
        if (!item->error.empty()) {
            // Flushing out before writing to err keeps the lines already printed ahead of the
            // message when both streams share a terminal or file.
            std::fflush(out);
            std::fprintf(err, "quarvex-id: %s\n", item->error.c_str());
            rc = 1;
            continue;
        }
        try {
            bool done = false;
            if (item->standardInput) {
                done = digestStream(STDIN_FILENO, digest);
                if (!done)
                    reason = std::strerror(errno);
            } else if (FileMD5Digest(path, digest) == Md5Outcome::Complete) {
                done = true;
            } else {
                reason = noFileReason(path);
            }
            if (done) {
                const std::string line = md5sumLine(DigestToHex(digest), path);
                // A short write ends the loop; the final flush and ferror check below then report
                // it and set the status.
                if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
                    break;
                continue;
            }
        } catch (const Md5FileError& e) {
            reason = e.what();
        }
        std::fflush(out);
        std::fprintf(err, "quarvex-id: %s: %s\n", escapeName(path).c_str(), reason.c_str());
        rc = 1;
    }
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "quarvex-id: write error: %s\n", std::strerror(errno));
        rc = 1;
    }
    return rc;
}

} // namespace quarvex::tools
