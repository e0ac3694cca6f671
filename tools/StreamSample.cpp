#include "tools/StreamSample.h"

#include "engine/Containers.h"
#include "engine/Definition.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvex::tools {

bool readSome(int fd, std::uint8_t* to, std::size_t want, std::size_t& got) {
    got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, to + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool readStreamSample(int fd, FileSample& out, std::string& error) {
    out = {};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // A regular file on standard input is read like any named file; without
    // /proc it is read through like a pipe.
    if (S_ISREG(st.st_mode)) {
        if (FileSample::read("/proc/self/fd/" + std::to_string(fd), out, error))
            return true;
        if (::access("/proc/self/fd", F_OK) == 0)
            return false;
        out = {};
    }

    std::size_t got = 0;
    out.head.resize(kHeadSize);
    if (!readSome(fd, out.head.data(), kHeadSize, got)) {
        error = std::strerror(errno);
        return false;
    }
    out.head.resize(got);
    out.size = got;
    // A device (a terminal, /dev/zero) may never end: its first block is taken
    // as all there is.
    const bool stream = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode);
    if (got < kHeadSize || !stream) {
        std::size_t n = std::min<std::size_t>(got, kTailSize);
        out.tail.assign(out.head.end() - static_cast<std::ptrdiff_t>(n), out.head.end());
        return true;
    }
    // The rest goes through a ring of the latest kStreamWindow bytes.
    std::vector<std::uint8_t> ring(kStreamWindow);
    std::size_t at = 0;
    bool wrapped = false;
    while (true) {
        std::size_t n = 0;
        if (!readSome(fd, ring.data() + at, ring.size() - at, n)) {
            error = std::strerror(errno);
            return false;
        }
        out.size += n;
        at += n;
        if (at < ring.size())
            break; // end of data
        at = 0;
        wrapped = true;
    }
    // The latest bytes after the head, oldest first.
    std::vector<std::uint8_t> kept;
    if (wrapped)
        kept.assign(ring.begin() + static_cast<std::ptrdiff_t>(at), ring.end());
    kept.insert(kept.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(at));
    ring = {};
    const std::uint64_t keptStart = out.size - kept.size();

    const std::size_t tailSize = kTailSize;
    if (kept.size() >= tailSize) {
        out.tail.assign(kept.end() - static_cast<std::ptrdiff_t>(tailSize), kept.end());
    } else { // the whole rest was kept; the tail reaches back into the head
        std::size_t fromHead = tailSize - kept.size();
        out.tail.assign(out.head.end() - static_cast<std::ptrdiff_t>(fromHead), out.head.end());
        out.tail.insert(out.tail.end(), kept.begin(), kept.end());
    }
    std::uint64_t dirOffset = 0, dirSize = 0;
    if (findZipDirectory(out.tail, out.size, dirOffset, dirSize) && dirOffset >= kHeadSize &&
        dirOffset >= keptStart) {
        std::size_t from = static_cast<std::size_t>(dirOffset - keptStart);
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
            {dirSize, std::uint64_t(kDirectorySize), std::uint64_t(kept.size() - from)}));
        out.directory.assign(kept.begin() + static_cast<std::ptrdiff_t>(from),
                             kept.begin() + static_cast<std::ptrdiff_t>(from + n));
    }
    return true;
}

} // namespace quarvex::tools
