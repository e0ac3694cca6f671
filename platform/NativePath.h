#pragma once
// File names as the system gives them. A name is bytes; text holds it as
// UTF-8 where the bytes are valid UTF-8, and every other byte as one lone
// surrogate U+DC80..U+DCFF (byte 0x80..0xFF), so that encoding the text again
// gives back exactly the bytes the system gave. Every place where a path goes
// to the system encodes it with pathToNative; Qt's own file classes encode
// with plain UTF-8 and would turn those bytes into something else.
#include <QByteArray>
#include <QString>

class QUrl;

QString pathFromNative(const QByteArray& bytes);
// A lone surrogate outside U+DC80..U+DCFF (which pathFromNative never makes)
// is written as U+FFFD.
QByteArray pathToNative(const QString& path);

// The local path of a file URL ("file:///..." or "file://localhost/..."),
// with its percent-encoded bytes decoded as above; empty for any other URL.
QString pathFromFileUrl(const QUrl& url);
// The file URL of a local path, every byte of the name kept.
QUrl fileUrlFromPath(const QString& path);

// A command-line argument naming a file: its bytes as they are, or, for a
// file URL (which some file managers hand over), the URL's local path.
QString pathFromArgument(const QByteArray& argument);

// stat() and lstat() of the encoded path.
bool nativeExists(const QString& path);      // follows links
bool nativeIsDirectory(const QString& path); // follows links
bool nativeIsSymLink(const QString& path);   // the name itself is a link

// The text a symbolic link holds, one level, whatever its length; empty when
// path is no link or cannot be read.
QString nativeSymLinkTarget(const QString& path);

// The process's working folder, without a trailing separator.
QString nativeCurrentFolder();

// Best effort for paths that went through a lossy decoding (the file dialog
// decodes names with U+FFFD in place of bytes that are not UTF-8): each
// component that does not exist as written is replaced by the one entry of
// its folder whose lossy decoding equals it. Returns path unchanged when it
// exists or cannot be matched unambiguously.
QString recoverNativePath(const QString& path);
