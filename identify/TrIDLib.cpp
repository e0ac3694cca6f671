/*
 * Thin wrappers around the library: paths go in as native byte strings to its loader and
 * submitter, and its zero-terminated info buffer comes back as a QString; each returns the
 * library's result code unchanged.
 */
#include "identify/TrIDLib.h"

#include "platform/NativePath.h"

#include <cstring>

int TrIDLoadDefs(const QString& folder) {
    const QByteArray native = pathToNative(folder);
    return TrID_LoadDefsPack(native.constData());
}

int TrIDSubmitFile(const QString& path) {
    const QByteArray native = pathToNative(path);
    return TrID_SubmitFileA(native.constData());
}

int TrIDGetInfo(int code, int index, QString& text) {
    // One byte more than the library may write, so the text always ends.
    char buffer[TRID_INFO_BUFFER_SIZE + 1];
    // Zeroing every byte, the extra one included, ends a short answer wherever the library stops
    // writing.
    std::memset(buffer, 0, sizeof buffer);
    const int result = TrID_GetInfo(code, index, buffer);
    text =
        QString::fromUtf8(buffer, static_cast<qsizetype>(::strnlen(buffer, TRID_INFO_BUFFER_SIZE)));
    return result;
}

int TrIDGetInfo(int code, int index) {
    QString ignored;
    return TrIDGetInfo(code, index, ignored);
}
