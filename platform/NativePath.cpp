/*
 * Converts between file-name bytes and QString without loss. Valid UTF-8 is decoded normally, and
 * each byte outside a valid sequence becomes one lone surrogate in U+DC80–U+DCFF, which
 * pathToNative turns back into that byte. The stat, readlink, getcwd and folder-scan helpers pass
 * names through this pair, so a name that is not UTF-8 survives the round trip. recoverNativePath
 * repairs paths whose components went through a lossy UTF-8 decoding by finding the single name on
 * disk that decodes the same way.
 */
#include "platform/NativePath.h"

#include <QUrl>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A byte b ≥ 0x80 maps to U+DC00+b, so 0xFF becomes U+DCFF. ASCII bytes are never escaped, so only
// U+DC80–U+DCFF is used.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence starting at s[i], or 0. Strict:
// no overlong forms, no surrogates, nothing above U+10FFFF.
int validSequenceLength(const unsigned char* s, qsizetype i, qsizetype n, char32_t& cp) {
    const unsigned char b0 = s[i];
    int len = 0;
    // lo and hi bound only the second byte, which rules out overlong forms, surrogates and values
    // above U+10FFFF. E0 needs A0–BF, ED allows 80–9F, F0 needs 90–BF and F4 allows 80–8F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // C0, C1, continuation bytes and F5–FF start no valid sequence.
        return 0;
    }
    if (i + len > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char b = s[i + k];
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
            return 0;
        // For E2 82 AC, cp goes 0x2, then 0x82, then 0x20AC, and the length is 3.
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

// Takes only scalar values: pathToNative deals with every surrogate before calling this.
void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

bool statOf(const QString& path, struct stat& st, bool followLinks) {
    if (path.isEmpty())
        return false;
    const QByteArray native = pathToNative(path);
    return (followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) == 0;
}

// The names in a folder, as the system gives them.
std::vector<QByteArray> folderEntries(const QByteArray& folder) {
    std::vector<QByteArray> names;
    // An empty folder means the root, because recoverNativePath starts with no bytes built.
    DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

QString pathFromNative(const QByteArray& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    // Each byte yields at most one UTF-16 unit (a four-byte sequence gives two units), so n units
    // are enough.
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80) {
            out.append(QChar(char16_t(s[i])));
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (const int len = validSequenceLength(s, i, n, cp)) {
            if (cp >= 0x10000) {
                out.append(QChar::highSurrogate(cp));
                out.append(QChar::lowSurrogate(cp));
            } else {
                out.append(QChar(char16_t(cp)));
            }
            i += len;
        } else {
            // One byte at a time: the next one may start a valid sequence.
            out.append(QChar(char16_t(kEscapeBase + s[i])));
            // Only bytes ≥ 0x80 reach this branch, so the result lies in U+DC80–U+DCFF.
            ++i;
        }
    }
    return out;
}

QByteArray pathToNative(const QString& path) {
    QByteArray out;
    // Each UTF-16 unit needs at most three bytes, and a surrogate pair needs four bytes for its
    // two units.
    out.reserve(path.size() * 3);
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, path.at(i + 1).unicode()));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // An escaped byte is written back raw, so U+DCFF becomes 0xFF again.
            out.append(char(c - kEscapeBase));
        } else if (QChar::isSurrogate(c)) {
            // Any other lone surrogate (a high one, or U+DC00–U+DC7F) has no UTF-8 form and
            // becomes U+FFFD, the bytes EF BF BD.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

QString pathFromFileUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString host = url.host();
    // A file URL naming another host is not a local path, and the empty result tells the caller
    // so.
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return QString();
    // The encoded form keeps bytes that are not UTF-8 as %XX.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return pathFromNative(QByteArray::fromPercentEncoding(encoded));
}

QUrl fileUrlFromPath(const QString& path) {
    // Slashes stay as separators, and every byte outside the unreserved set is percent-encoded, so
    // bytes that are not UTF-8 come back through pathFromFileUrl.
    const QByteArray encoded = pathToNative(path).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

QString pathFromArgument(const QByteArray& argument) {
    if (argument.startsWith("file:/")) {
        // A URL that yields no local path falls back to reading the argument as raw bytes.
        const QString path = pathFromFileUrl(QUrl::fromEncoded(argument));
        if (!path.isEmpty())
            return path;
    }
    return pathFromNative(argument);
}

bool nativeExists(const QString& path) {
    struct stat st {};
    return statOf(path, st, true);
}

bool nativeIsDirectory(const QString& path) {
    struct stat st {};
    return statOf(path, st, true) && S_ISDIR(st.st_mode);
}

bool nativeIsSymLink(const QString& path) {
    struct stat st {};
    return statOf(path, st, false) && S_ISLNK(st.st_mode);
}

QString nativeSymLinkTarget(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QByteArray native = pathToNative(path);
    // Grow until the target fits: readlink does not say how long it is.
    for (qsizetype size = 256; size <= (qsizetype(1) << 24); size *= 4) {
        QByteArray buffer(size, '\0');
        const ssize_t got = ::readlink(native.constData(), buffer.data(), size_t(size));
        if (got < 0)
            return QString();
        // A result of exactly size bytes may have cut the target short, so only a shorter result
        // is accepted. readlink writes no terminating NUL, hence the truncate.
        if (got < size) {
            buffer.truncate(got);
            return pathFromNative(buffer);
        }
    }
    return QString();
}

QString nativeCurrentFolder() {
    for (size_t size = 4096; size <= (size_t(1) << 24); size *= 4) {
        QByteArray buffer(qsizetype(size), '\0');
        if (::getcwd(buffer.data(), size))
            return pathFromNative(QByteArray(buffer.constData()));
        // ERANGE means the buffer was too small and the next size is tried; any other error ends
        // the search.
        if (errno != ERANGE)
            break;
    }
    return QString();
}

QString recoverNativePath(const QString& path) {
    // A relative path, or one that exists as written, comes back unchanged.
    if (!path.startsWith(QLatin1Char('/')) || nativeExists(path))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'));
    QByteArray built; // native bytes of the components matched so far
    // parts[0] is the empty text before the leading slash.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        QByteArray candidate = built + '/' + pathToNative(part);
        struct stat st {};
        // Empty parts (from "//" or a trailing slash) and components that exist as written are
        // kept in their encoded form.
        if (part.isEmpty() || ::lstat(candidate.constData(), &st) == 0) {
            built = candidate;
            continue;
        }
        QByteArray found;
        int matches = 0;
        for (const QByteArray& name : folderEntries(built)) {
            if (QString::fromUtf8(name) == part) {
                found = name;
                ++matches;
            }
        }
        // No match, or several names that decode alike, gives no single answer, so the path is
        // returned as it came.
        if (matches != 1)
            return path;
        built += '/' + found;
    }
    return pathFromNative(built);
}
