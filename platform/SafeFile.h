#pragma once
// Whole-file reads and writes that never leave a file half written. A write
// goes to a file beside the target and replaces it only once every byte is
// written, flushed to disk and closed; an append that cannot be written whole
// is taken back. Only regular files are read or written: a pipe, a device or a
// folder under the expected name is refused without being read or written, so
// none of them can hang the program or feed it without end.
#include <QByteArray>
#include <QString>

struct FileReadResult {
    enum Status {
        Ok,         // data holds the whole file
        Missing,    // nothing of that name
        NotRegular, // a folder, pipe, device or socket (links are followed)
        TooLarge,   // larger than the limit asked for
        Failed,     // could not be opened or read; error tells why
    };
    Status status = Failed;
    QByteArray data;
    QString error;
};

// Reads the regular file at path whole, if it holds at most maxBytes.
FileReadResult readRegularFile(const QString& path, qint64 maxBytes);

// Replaces the content of the file at path with data, creating it when
// missing. A link is followed and the file it names is replaced. Returns false,
// with the reason in error, when the file is not a regular file, may not be
// written, or any step fails; the file is then as it was before the call.
// When the folder takes no new files but the file itself may be written, the
// file is rewritten in place and its old content put back on a failure.
bool writeWholeFile(const QString& path, const QByteArray& data, QString* error = nullptr);

// Appends data at the end of the regular file at path, creating it when
// missing. All of data is written and flushed to disk, or the file is left as
// it was (a file this call created is removed again). Returns false, with the
// reason in error, on any failure.
bool appendWholeFile(const QString& path, const QByteArray& data, QString* error = nullptr);
