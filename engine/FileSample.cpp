/*
 * Builds a FileSample either from a path, using stat, open, fstat and bounded pread calls, or from
 * a buffer in memory, so that both give the same head, tail and optional ZIP central directory.
 * read() classifies the path first and stops for anything not regular. For a regular file it reads
 * the head, and it reads the tail and the directory only when the file is larger than kHeadSize.
 * findZipDirectory locates the directory from the tail, and the directory is copied only when it
 * starts past the head block.
 */
#include "engine/FileSample.h"

#include "engine/Containers.h"
#include "engine/Definition.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvex {
namespace {

// Anything outside the six known file types becomes Other.
FileSample::Kind kindOf(mode_t m) {
    if (S_ISREG(m))
        return FileSample::Kind::Regular;
    if (S_ISDIR(m))
        return FileSample::Kind::Directory;
    if (S_ISFIFO(m))
        return FileSample::Kind::Fifo;
    if (S_ISCHR(m))
        return FileSample::Kind::CharDevice;
    if (S_ISBLK(m))
        return FileSample::Kind::BlockDevice;
    if (S_ISSOCK(m))
        return FileSample::Kind::Socket;
    return FileSample::Kind::Other;
}

// Retries on EINTR and on short reads. End of file stops the loop early, so buf may come back
// shorter than want while the function still returns true. Only a read error returns false, and it
// leaves errno set for the caller.
bool readAt(int fd, std::vector<std::uint8_t>& buf, std::size_t want, off_t at) {
    buf.resize(want);
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::pread(fd, buf.data() + got, want - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break; // the file shrank meanwhile
        got += static_cast<std::size_t>(n);
    }
    buf.resize(got);
    return true;
}

} // namespace

bool FileSample::read(const std::string& path, FileSample& out, std::string& error) {
    // Reset, so that a reused out carries no bytes from an earlier file.
    out = {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    out.kind = kindOf(st.st_mode);
    if (out.kind != Kind::Regular)
        return true;
    // O_NONBLOCK: should the path have been swapped for a FIFO since the stat,
    // the open must not wait for a writer; fstat below then sees it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Kind and size from the open descriptor replace those from stat, so what is read matches what
    // was opened even if the path changed in between.
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        out.kind = kindOf(st.st_mode);
        out.size = static_cast<std::uint64_t>(st.st_size);
    }
    if (ok && out.kind == Kind::Regular) {
        std::size_t headSize =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size, kHeadSize));
        ok = readAt(fd, out.head, headSize, 0);
        if (ok && out.size > kHeadSize) {
            std::size_t tailSize =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size, kTailSize));
            // tailSize never exceeds size, so the offset size - tailSize cannot go negative.
            ok = readAt(fd, out.tail, tailSize, static_cast<off_t>(out.size - tailSize));
            std::uint64_t dirOffset = 0, dirSize = 0;
            // A directory that starts inside the first kHeadSize bytes is not read, because its
            // start already lies within head.
            if (ok && findZipDirectory(out.tail, out.size, dirOffset, dirSize) &&
                dirOffset >= kHeadSize)
                ok = readAt(
                    fd, out.directory,
                    static_cast<std::size_t>(std::min<std::uint64_t>(dirSize, kDirectorySize)),
                    static_cast<off_t>(dirOffset));
        } else if (ok) {
            // Size is taken from the bytes actually read, which also covers a file that shrank
            // after fstat, and the tail is cut from head so it never reaches past it.
            out.size = out.head.size();
            std::size_t n = std::min<std::size_t>(out.head.size(), kTailSize);
            out.tail.assign(out.head.end() - static_cast<std::ptrdiff_t>(n), out.head.end());
        }
    }
    // errno at this point is whatever the failing fstat or pread left.
    if (!ok)
        error = std::strerror(errno);
    ::close(fd);
    return ok;
}

// For a size below both limits, head and tail hold the same bytes; with size 0 all three vectors
// stay empty.
FileSample FileSample::fromBytes(const std::uint8_t* data, std::size_t size) {
    FileSample s;
    s.size = size;
    s.head.assign(data, data + std::min<std::size_t>(size, kHeadSize));
    std::size_t tailSize = std::min<std::size_t>(size, kTailSize);
    s.tail.assign(data + size - tailSize, data + size);
    std::uint64_t dirOffset = 0, dirSize = 0;
    // Same condition as read(): a directory is taken only when the data runs past the head and the
    // directory starts after it, and only its first kDirectorySize bytes are copied.
    if (size > kHeadSize && findZipDirectory(s.tail, size, dirOffset, dirSize) &&
        dirOffset >= kHeadSize) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(dirSize, kDirectorySize));
        s.directory.assign(data + dirOffset, data + dirOffset + n);
    }
    return s;
}

} // namespace quarvex
