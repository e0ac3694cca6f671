#pragma once
// log.txt in the program folder: one record appended per finished analysis,
// under the size policy of the settings.
#include <QString>
#include <cstdint>

// Size in bytes of the file at path, or -1 when nothing of that name exists.
std::int64_t GetLogSize(const QString& path);
// Creates log.txt empty, or cuts an existing one to 0 bytes.
void ClearLog();
// Appends the log panel's lines as one record, after the size policy.
void SaveLog();
