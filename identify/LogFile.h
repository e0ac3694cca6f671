#pragma once
// log.txt in the program folder: one record appended per finished analysis,
// under the size policy of the settings.
#include <QString>
#include <cstdint>
#include <stdexcept>

// log.txt could not be created, cut, opened or written.
class LogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// MaxSize is not a decimal integer; the save stops before the file is touched.
class LogLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Size in bytes of the file at path, or -1 when nothing of that name exists.
std::int64_t GetLogSize(const QString& path);
// Creates log.txt empty, or cuts an existing one to 0 bytes. Throws LogFileError.
void ClearLog();
// Appends the log panel's lines as one record, after the size policy, with
// MaxSize and OverSizeMethod read from the live settings at this moment.
void SaveLog(const QString& panelText);

// The same save for a given panel text and policy: maxSize is the decimal
// text of the limit in KiB, overSizeMethod 0 asks, 1 clears, anything else
// keeps the file.
void saveLogRecord(const QString& panelText, const QString& maxSize, int overSizeMethod);

// The bytes of one record: every panel line with CR LF, an empty line, the
// line of 54 asterisks and another empty line.
QByteArray logRecord(const QString& panelText);

// The full path of log.txt.
QString logFilePath();
