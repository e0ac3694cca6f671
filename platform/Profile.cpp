/*
 * Reads and rewrites INI-style settings files by loading the whole file through readRegularFile
 * and splitting it into IniLine records. Each record keeps its line's bytes and line end. find
 * locates the section and key in those records. Reads strip quotes and cut the value to the buffer
 * limit. Writes either edit one record or insert new ones, join each record's text and end back
 * together, and hand the bytes to writeWholeFile. The integer, flag and date functions are thin
 * layers over the string pair, each parsing by its own rules.
 */
#include "platform/Profile.h"

#include "platform/SafeFile.h"
#include "platform/Today.h"

#include <QRegularExpression>

#include <climits>
#include <optional>
#include <vector>

namespace {

// Values come back at most one less than this, 2047 UTF-16 units, as fitBuffer cuts them.
constexpr int kValueBufferSize = 2048;
// Ten short keys take a few hundred bytes; a file past this size is no
// settings file, and reading it would only cost time and memory.
constexpr qint64 kMaxProfileSize = 1024 * 1024;
// The line end given to every line this code adds, and to a former last line that had none.
const QByteArray kLineEnd("\r\n");

// One line of the file as stored, and what it means.
struct IniLine {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n", or empty for a last line without one
    // Lines that are neither, such as comments, blanks or a '[' with no ']', stay Other and are
    // written back untouched.
    enum Kind { Other, Section, Key } kind = Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed

    IniLine(QByteArray t, QByteArray e) : text(std::move(t)), end(std::move(e)) {}
};

IniLine parseLine(QByteArray text, QByteArray end) {
    IniLine line(std::move(text), std::move(end));
    // The bytes are decoded only to classify the line; text keeps the original bytes, so an
    // unchanged line is written back exactly as it was.
    const QString s = QString::fromUtf8(line.text).trimmed();
    if (s.startsWith(QLatin1Char('['))) {
        // The last ']' closes the name and anything after it is ignored: "[ a]b ] x" names section
        // "a]b".
        const qsizetype close = s.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = IniLine::Section;
            line.name = s.mid(1, close - 1).trimmed();
        }
        return line;
    }
    // A ';' line is never a key, even when it holds '='.
    if (s.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    // eq > 0 needs a name before '=', so a line starting with '=' stays Other; only the first '='
    // splits, so "a=b=c" gives value "b=c".
    if (eq > 0) {
        line.kind = IniLine::Key;
        line.name = s.left(eq).trimmed();
        line.value = s.mid(eq + 1).trimmed();
    }
    return line;
}

std::vector<IniLine> splitLines(const QByteArray& data) {
    std::vector<IniLine> lines;
    qsizetype start = 0;
    // The mark is skipped, not stored in any line, so a rewrite leaves it out.
    if (data.startsWith("\xEF\xBB\xBF"))
        start = 3; // a byte-order mark left by another editor
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back(parseLine(data.mid(start), QByteArray()));
            break;
        }
        // A CR just before the LF belongs to the line end, not the text; a CR elsewhere stays in
        // the text.
        const bool cr = nl > start && data[nl - 1] == '\r';
        lines.push_back(parseLine(data.mid(start, nl - start - (cr ? 1 : 0)),
                                  cr ? kLineEnd : QByteArray("\n")));
        start = nl + 1;
    }
    return lines;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Position {
    std::optional<size_t> section; // header line of the first matching section
    std::optional<size_t> key;     // first matching key line inside it
    size_t sectionEnd = 0;         // one past the last non-blank line of the section
};

// Only the first section with a matching name is searched, so a key under a later repeat of that
// section is neither read nor changed. sectionEnd stops before trailing blank lines, so a new key
// lands right after the section's last content line.
Position find(const std::vector<IniLine>& lines, const QString& section, const QString& key) {
    Position pos;
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        if (lines[i].kind == IniLine::Section && sameName(lines[i].name, section)) {
            pos.section = i;
            break;
        }
    }
    if (!pos.section)
        return pos;
    pos.sectionEnd = i + 1;
    for (++i; i < lines.size() && lines[i].kind != IniLine::Section; ++i) {
        if (!pos.key && lines[i].kind == IniLine::Key && sameName(lines[i].name, key))
            pos.key = i;
        if (!lines[i].text.trimmed().isEmpty())
            pos.sectionEnd = i + 1;
    }
    return pos;
}

// Only a regular file of sensible size is read: a pipe would hold the read
// forever and a device could feed it without end.
std::optional<std::vector<IniLine>> loadLines(const QString& path) {
    const FileReadResult file = readRegularFile(path, kMaxProfileSize);
    if (file.status != FileReadResult::Ok)
        return std::nullopt;
    return splitLines(file.data);
}

// Drops one pair only when both ends hold the same quote: 'x' gives x, while 'x" and a lone quote
// are kept as they are.
QString stripQuotes(const QString& value) {
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

QString fitBuffer(QString value) {
    constexpr qsizetype max = kValueBufferSize - 1;
    if (value.size() > max) {
        qsizetype cut = max;
        if (value.at(cut - 1).isHighSurrogate())
            --cut; // never leave half a character behind
        value.truncate(cut);
    }
    return value;
}

QString oneLine(const QString& value) {
    // Only the text before the first CR or LF is kept: "a\nb" is written as "a".
    const qsizetype br = value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return br < 0 ? value : value.left(br);
}

// Two-digit years read as the years 1950 to 2049.
QDate applyCenturyWindow(QDate date, const QString& format) {
    // Formats with a four-digit year, or with no year at all, pass through unchanged. For example,
    // a parsed year of 1907 gives yy 7 and moves to 2007, while 1985 stays.
    if (!date.isValid() || format.contains(QLatin1String("yyyy")) ||
        !format.contains(QLatin1String("yy")))
        return date;
    const int yy = date.year() % 100;
    return date.addYears((yy < 50 ? 2000 + yy : 1900 + yy) - date.year());
}

} // namespace

ProfileWriteError::ProfileWriteError(const QString& path)
    : std::runtime_error(("Unable to write to " + path).toStdString()), path_(path) {}

// A missing or unreadable file gives deflt just as a missing key does, and deflt is cut to the
// buffer limit like a stored value.
QString getProfileString(const QString& section, const QString& key, const QString& deflt,
                         const QString& path) {
    const auto lines = loadLines(path);
    if (!lines)
        return fitBuffer(deflt);
    const Position pos = find(*lines, section, key);
    if (!pos.key)
        return fitBuffer(deflt);
    return fitBuffer(stripQuotes((*lines)[*pos.key].value));
}

void writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& path) {
    // A file that cannot be read whole is not rewritten: its other lines would be lost.
    std::vector<IniLine> lines;
    // A missing file starts from no lines, so it gets created. Any other failure, such as a file
    // too large, not regular or unreadable, throws before anything is written.
    const FileReadResult file = readRegularFile(path, kMaxProfileSize);
    if (file.status == FileReadResult::Ok)
        lines = splitLines(file.data);
    else if (file.status != FileReadResult::Missing)
        throw ProfileWriteError(path);

    const QByteArray keyLine = (key + QLatin1Char('=') + oneLine(value)).toUtf8();
    const Position pos = find(lines, section, key);
    // Gives the line just before an insertion point a line end when it had none, so the new line
    // does not join that line.
    auto terminateLast = [&lines](size_t before) {
        if (before > 0 && lines[before - 1].end.isEmpty())
            lines[before - 1].end = kLineEnd;
    };
    if (pos.key) {
        IniLine& line = lines[*pos.key];
        // The key keeps its stored spelling and case. Only the value changes, and any blanks
        // around '=' or before the name are dropped.
        line.text = (line.name + QLatin1Char('=') + oneLine(value)).toUtf8();
    } else if (pos.section) {
        terminateLast(pos.sectionEnd);
        // Inserted after the section's last non-blank line, ahead of any blank lines that separate
        // it from the next section.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos.sectionEnd),
                     IniLine{keyLine, kLineEnd});
    } else {
        terminateLast(lines.size());
        // A missing section is appended at the end of the file, with the key as its first line.
        lines.push_back(
            IniLine{(QLatin1Char('[') + section + QLatin1Char(']')).toUtf8(), kLineEnd});
        lines.push_back(IniLine{keyLine, kLineEnd});
    }

    QByteArray data;
    for (const IniLine& line : lines)
        data += line.text + line.end;

    // Replaced whole or not at all; a read-only folder still lets an existing
    // writable file be rewritten in place.
    if (!writeWholeFile(path, data))
        throw ProfileWriteError(path);
}

// Parses by hand: an optional sign, then "$" or "0x" for base 16, then digits only. Blanks, a lone
// sign or prefix, or any other character give deflt. The magnitude may reach INT_MAX + 1, so
// "-2147483648" parses while "2147483648" fails the final check.
int parseProfileInt(const QString& text, int deflt) {
    QStringView s(text);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return deflt;
    long long magnitude = 0;
    for (const QChar c : s) {
        // Only ASCII digits count; isDigit alone would also accept the digits of other scripts.
        const int digit =
            c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
            : base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')
                ? c.toLower().unicode() - 'a' + 10
                : -1;
        if (digit < 0)
            return deflt;
        magnitude = magnitude * base + digit;
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return deflt;
    }
    const long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX)
        return deflt;
    return static_cast<int>(result);
}

int readProfileInt(const QString& section, const QString& key, int deflt, const QString& path) {
    // An empty default lets a missing key reach parseProfileInt as empty text, which returns
    // deflt.
    const QString text = getProfileString(section, key, QString(), path);
    return parseProfileInt(text, deflt);
}

void writeProfileInt(const QString& section, const QString& key, int value, const QString& path) {
    writeProfileString(section, key, QString::number(value), path);
}

bool readProfileFlag(const QString& section, const QString& key, bool deflt, const QString& path) {
    // deflt becomes 1 or 0, so a missing or unparsable value reads back as the given flag.
    return readProfileInt(section, key, deflt ? 1 : 0, path) != 0;
}

void writeProfileFlag(const QString& section, const QString& key, bool value, const QString& path) {
    writeProfileString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), path);
}

// Uses the locale's short format, the same one parseProfileDate reads with.
QString profileDateText(int day, const QLocale& locale) {
    return locale.toString(dateFromDayNumber(day), locale.dateFormat(QLocale::ShortFormat));
}

int parseProfileDate(const QString& text, const QLocale& locale, int deflt) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // Text that does not match the format gives an invalid date, which applyCenturyWindow passes
    // through unchanged and which ends as deflt.
    const QDate date = applyCenturyWindow(locale.toDate(text, format), format);
    return date.isValid() ? dayNumber(date) : deflt;
}

int readProfileDate(const QString& section, const QString& key, int deflt, const QString& path) {
    const QString text = getProfileString(section, key, QString(), path);
    return parseProfileDate(text, QLocale::system(), deflt);
}

void writeProfileDate(const QString& section, const QString& key, int day, const QString& path) {
    writeProfileString(section, key, profileDateText(day, QLocale::system()), path);
}
