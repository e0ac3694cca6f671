#pragma once
// Real file systems that refuse writes, for the failure paths: a small tmpfs
// filled to its last byte, read-only mounts of a folder or of a single file.
// Mounting needs a mount namespace of the test process's own. As root the
// process takes one; as another user it takes a user namespace with it, which
// the kernel grants only to a single-threaded process. Where neither works,
// the tests that need a mount skip. Mounts vanish with the process.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace traps {

inline bool writeProcFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Enters a mount namespace of this process's own, once. False when the system
// does not allow it.
inline bool privateMounts() {
    static const bool entered = [] {
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                return false;
        } else {
            const QByteArray uid = QByteArray::number(::getuid());
            const QByteArray gid = QByteArray::number(::getgid());
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return false;
            writeProcFile("/proc/self/setgroups", "deny");
            if (!writeProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
                !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
                return false;
        }
        // Nothing mounted from here on reaches the rest of the system.
        return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return entered;
}

inline QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// A tmpfs of sizeKiB on the existing folder dir.
inline bool mountTmpfs(const QString& dir, int sizeKiB) {
    if (!privateMounts())
        return false;
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
    return ::mount("quarvex-test", native(dir).constData(), "tmpfs", 0, options.constData()) == 0;
}

// Makes the mount on dir read-only; everything in it refuses writes, even root's.
inline bool remountReadOnly(const QString& dir) {
    return ::mount(nullptr, native(dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Puts source on target (both files or both folders), optionally read-only.
inline bool bindMount(const QString& source, const QString& target, bool readOnly) {
    if (!privateMounts())
        return false;
    if (::mount(native(source).constData(), native(target).constData(), nullptr, MS_BIND,
                nullptr) != 0)
        return false;
    return !readOnly || ::mount(nullptr, native(target).constData(), nullptr,
                                MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

inline void unmount(const QString& path) {
    ::umount2(native(path).constData(), MNT_DETACH);
}

// The mounts a test made, undone newest first when it ends or on clear().
class Mounts {
public:
    Mounts() = default;
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;
    ~Mounts() { clear(); }

    Mounts& operator<<(const QString& path) {
        paths_ << path;
        return *this;
    }
    void clear() {
        while (!paths_.isEmpty())
            unmount(paths_.takeLast());
    }

private:
    QStringList paths_;
};

// Fills the file system that holds dir until not one more byte fits.
inline bool fillUp(const QString& dir) {
    const QByteArray filler = native(dir + QStringLiteral("/.filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    for (size_t size = sizeof block; size > 0;) {
        if (::write(fd, block, size) < 0) {
            if (errno != ENOSPC) {
                ::close(fd);
                return false;
            }
            size /= 2;
        }
    }
    ::close(fd);
    // Not even one byte more.
    const int probe = ::open(filler.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool full = probe >= 0 && ::write(probe, "x", 1) < 0 && errno == ENOSPC;
    if (probe >= 0)
        ::close(probe);
    return full;
}

// Makes one file refuse writes. Without mounts, permissions do it for any
// user but root.
inline bool makeReadOnly(const QString& path) {
    if (bindMount(path, path, true))
        return true;
    return ::geteuid() != 0 && ::chmod(native(path).constData(), 0444) == 0;
}

// What a path is, down to its bytes, so "nothing lost" can be checked.
inline QByteArray fingerprint(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link to " + QFile::encodeName(info.symLinkTarget());
    if (!info.exists())
        return "missing";
    if (info.isDir())
        return "folder";
    if (!info.isFile())
        return "special";
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return "file " + QByteArray::number(info.size()) + " " + hash.result().toHex();
}

} // namespace traps
