#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every open: no controlling terminal, not inherited, and never waiting for
// the other end of a pipe.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

bool failErrno(QString* error, int err) {
    return fail(error, QString::fromLocal8Bit(std::strerror(err)));
}

QString notRegularText() {
    return QStringLiteral("not a regular file");
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        close();
        fd_ = fd;
    }
    // Closes and reports the outcome: a close can be the first to tell of a
    // write that did not reach the disk.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int fd_;
};

// Writes all of data at offset (or at the end, for -1), going on after
// partial writes and interruptions. Returns 0 or the errno of the failure.
int writeAll(int fd, const QByteArray& data, off_t offset = -1) {
    const char* p = data.constData();
    size_t left = static_cast<size_t>(data.size());
    while (left > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, p, left) : ::pwrite(fd, p, left, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= static_cast<size_t>(n);
        if (offset >= 0)
            offset += n;
    }
    return 0;
}

int readAll(int fd, QByteArray& out, qint64 limit) {
    char block[16384];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        out.append(block, n);
        if (out.size() > limit)
            return 0;
    }
}

int syncFd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        // Files on file systems that cannot sync are still written.
        if (errno == EINVAL || errno == EROFS)
            return 0;
        return errno;
    }
    return 0;
}

// Asks the file system for the space up front, so a full disk refuses before
// anything changes. File systems that cannot say are written all the same.
int reserve(int fd, off_t offset, off_t length) {
    if (length <= 0)
        return 0;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) == 0)
        return 0;
    return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
}

// Where a write to path lands: the file a link names, else path itself.
QByteArray resolvedTarget(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return path; // a dangling link: the write goes to where it points
    QByteArray out(real);
    std::free(real);
    return out;
}

// The folder holds no new file: rewrite the file where it is, and put the old
// bytes back if the new ones do not all get there.
bool rewriteInPlace(const QByteArray& target, const QByteArray& data, QString* error) {
    Fd fd(::open(target.constData(), O_RDWR | kOpenFlags));
    if (fd.get() < 0)
        return failErrno(error, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return failErrno(error, errno);
    if (!S_ISREG(st.st_mode))
        return fail(error, notRegularText());
    if (data.isEmpty()) {
        // Cutting to nothing either happens or not; there is nothing to put back.
        if (::ftruncate(fd.get(), 0) != 0)
            return failErrno(error, errno);
        if (int err = syncFd(fd.get()))
            return failErrno(error, err);
        return fd.close() == 0 || failErrno(error, errno);
    }
    QByteArray old;
    if (int err = readAll(fd.get(), old, qint64(st.st_size) + 1))
        return failErrno(error, err);
    if (int err = reserve(fd.get(), 0, off_t(data.size())))
        return failErrno(error, err);

    int err = writeAll(fd.get(), data, 0);
    if (!err && ::ftruncate(fd.get(), off_t(data.size())) != 0)
        err = errno;
    if (!err)
        err = syncFd(fd.get());
    if (err) {
        // The old bytes fit where they were, so putting them back needs no space.
        writeAll(fd.get(), old, 0);
        if (::ftruncate(fd.get(), off_t(old.size())) == 0)
            syncFd(fd.get());
        return failErrno(error, err);
    }
    if (fd.close() != 0)
        return failErrno(error, errno);
    return true;
}

QByteArray temporaryName(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    // Cut so that the temporary name stays within the 255 bytes a name may have.
    const QByteArray name = (slash < 0 ? target : target.mid(slash + 1)).left(200);
    const quint64 tag = QRandomGenerator::system()->generate64();
    return folder + '.' + name + '.' + QByteArray::number(tag, 36) + ".tmp";
}

} // namespace

FileReadResult readRegularFile(const QString& path, qint64 maxBytes) {
    FileReadResult result;
    const QByteArray native = QFile::encodeName(path);
    Fd fd(::open(native.constData(), O_RDONLY | kOpenFlags));
    if (fd.get() < 0) {
        const int err = errno;
        result.status = err == ENOENT ? FileReadResult::Missing : FileReadResult::Failed;
        result.error = QString::fromLocal8Bit(std::strerror(err));
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = FileReadResult::NotRegular;
        result.error = notRegularText();
        return result;
    }
    if (st.st_size > maxBytes) {
        result.status = FileReadResult::TooLarge;
        result.error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return result;
    }
    // The file may grow while it is read; the limit holds all the same.
    if (int err = readAll(fd.get(), result.data, maxBytes)) {
        result.data.clear();
        result.error = QString::fromLocal8Bit(std::strerror(err));
        return result;
    }
    if (result.data.size() > maxBytes) {
        result.data.clear();
        result.status = FileReadResult::TooLarge;
        result.error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return result;
    }
    result.status = FileReadResult::Ok;
    return result;
}

bool writeWholeFile(const QString& path, const QByteArray& data, QString* error) {
    const QByteArray target = resolvedTarget(QFile::encodeName(path));
    struct stat st {};
    bool exists = false;
    if (::stat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(error, notRegularText());
        // A file the user made read-only is not replaced behind its back.
        if (::access(target.constData(), W_OK) != 0)
            return failErrno(error, errno);
        exists = true;
    } else if (errno != ENOENT) {
        return failErrno(error, errno);
    }

    QByteArray temp;
    Fd fd;
    for (int attempt = 0; attempt < 16 && fd.get() < 0; ++attempt) {
        temp = temporaryName(target);
        fd.reset(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
        if (fd.get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.get() < 0) {
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM || err == EROFS))
            return rewriteInPlace(target, data, error);
        return failErrno(error, err);
    }

    auto discard = [&](int err) {
        fd.close();
        ::unlink(temp.constData());
        return failErrno(error, err);
    };
    if (exists && ::fchmod(fd.get(), st.st_mode & 07777) != 0)
        return discard(errno);
    if (int err = reserve(fd.get(), 0, off_t(data.size())))
        return discard(err);
    if (int err = writeAll(fd.get(), data))
        return discard(err);
    if (int err = syncFd(fd.get()))
        return discard(err);
    if (fd.close() != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return failErrno(error, err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        // A file mounted over its name (a container's bind mount) cannot be
        // replaced, only rewritten.
        if (err == EBUSY || err == EXDEV)
            return rewriteInPlace(target, data, error);
        return failErrno(error, err);
    }
    // The new name on disk too; a folder that cannot be synced is no failure.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(qMax<qsizetype>(slash, 1));
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

bool appendWholeFile(const QString& path, const QByteArray& data, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(error, notRegularText());

    bool created = false;
    Fd fd(::open(native.constData(), O_WRONLY | O_APPEND | kOpenFlags));
    if (fd.get() < 0 && errno == ENOENT) {
        fd.reset(
            ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | kOpenFlags, 0666));
        created = fd.get() >= 0;
    }
    if (fd.get() < 0)
        return failErrno(error, errno);
    // Takes back what this call wrote: everything past length, or the file
    // itself when this call made it.
    auto undo = [&](int err, off_t length) {
        if (created) {
            fd.close();
            ::unlink(native.constData());
        } else if (fd.get() >= 0) {
            if (::ftruncate(fd.get(), length) == 0)
                syncFd(fd.get());
        } else {
            ::truncate(native.constData(), length);
        }
        return failErrno(error, err);
    };
    if (::fstat(fd.get(), &st) != 0)
        return created ? undo(errno, 0) : failErrno(error, errno);
    if (!S_ISREG(st.st_mode))
        return fail(error, notRegularText());
    const off_t start = ::lseek(fd.get(), 0, SEEK_END);
    if (start < 0)
        return created ? undo(errno, 0) : failErrno(error, errno);
    if (int err = reserve(fd.get(), start, off_t(data.size())))
        return undo(err, start);
    if (int err = writeAll(fd.get(), data))
        return undo(err, start);
    if (int err = syncFd(fd.get()))
        return undo(err, start);
    if (fd.close() != 0)
        return undo(errno, start);
    return true;
}
