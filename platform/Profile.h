#pragma once
// config.ini access, key by key, with the rules of the classic INI profile
// functions: sections and keys matched without regard to case, blanks around
// names and values and one pair of matching quotes dropped on read, the file,
// section and key created on first write, every other line kept as it was.
// Nothing is cached: each read looks at the file, each write changes it at once.
// The file is UTF-8 with CR LF line ends and no byte-order mark.
#include <QLocale>
#include <QString>
#include <stdexcept>

// A write that the system refused; the message is "Unable to write to <path>".
class ProfileWriteError : public std::runtime_error {
public:
    explicit ProfileWriteError(const QString& path);
    QString path() const { return path_; }

private:
    QString path_;
};

// The value of key in section, or deflt when the file, section or key is
// missing. At most 2047 characters come back. Reading never creates the file.
QString getProfileString(const QString& section, const QString& key, const QString& deflt,
                         const QString& path);

// Sets key in section to value, creating what is missing. A value is one line:
// anything from its first line break on is not written. Throws ProfileWriteError.
void writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& path);

// Integers: decimal, or hexadecimal behind 0x, 0X or $, with an optional sign,
// within the signed 32-bit range; anything else gives deflt.
int readProfileInt(const QString& section, const QString& key, int deflt, const QString& path);
int parseProfileInt(const QString& text, int deflt);
void writeProfileInt(const QString& section, const QString& key, int value, const QString& path);

// Flags are stored as "1" and "0" and read as integers: any nonzero value is on.
bool readProfileFlag(const QString& section, const QString& key, bool deflt, const QString& path);
void writeProfileFlag(const QString& section, const QString& key, bool value, const QString& path);

// Dates are day numbers (see Today.h) stored in the user's short date format;
// a text that does not parse in that format gives deflt.
int readProfileDate(const QString& section, const QString& key, int deflt, const QString& path);
void writeProfileDate(const QString& section, const QString& key, int day, const QString& path);

// The stored date form under a given locale.
QString profileDateText(int day, const QLocale& locale);
int parseProfileDate(const QString& text, const QLocale& locale, int deflt);
