/*
 * Checks text against the rules file managers apply when they read entries: a key-file parser, a
 * splitter for desktop Exec values, a shell-like argument parser, and the % code replacements of
 * Nemo and Thunar, with the quoting and URI helpers those use. Each checker clears its output
 * first and stops at the first broken rule, returning false with a short reason in why, so its
 * output may then hold partial results. The functions keep no shared state. thunarExpand quotes
 * its path through shellQuote, and nemoExpand inserts a URI such as fileUri builds.
 */
#include "FileManagerRules.h"

namespace {

// The blanks are space, tab and newline only, so a carriage return is an ordinary word byte.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

bool readKeyFile(const QByteArray& bytes, KeyFileGroups& groups, QString& why) {
    groups.clear();
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 replaces invalid sequences, so any input that is not valid UTF-8 re-encodes to
    // different bytes and fails here.
    if (text.toUtf8() != bytes) {
        why = QStringLiteral("not UTF-8");
        return false;
    }
    QString group;
    // Splitting on '\n' keeps a trailing '\r' from CRLF text, which then fails the ']' test or
    // stays in the value.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        // Only a '#' in the very first column marks a comment; "  # x" falls through and fails as
        // a bad line.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                why = QStringLiteral("bad group line %1").arg(n + 1);
                return false;
            }
            // "[Desktop Entry]" gives "Desktop Entry". "[]" gives an empty name, so its key lines
            // fail as if no group had begun.
            group = line.mid(1, line.size() - 2);
            if (groups.contains(group)) {
                why = QStringLiteral("group twice: ") + group;
                return false;
            }
            // Inserting an empty map records a group with no keys, so a repeated header is still
            // caught.
            groups[group];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 rejects both a line without '=' and one that starts with '='.
        if (group.isEmpty() || eq <= 0) {
            why = QStringLiteral("bad line %1: ").arg(n + 1) + line;
            return false;
        }
        const QString key = line.left(eq).trimmed();
        for (const QChar c : key) {
            // Only ASCII letters and digits plus - [ ] @ _ . pass, which admits locale keys such
            // as Name[de@euro].
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') &&
                c != QLatin1Char('[') && c != QLatin1Char(']') && c != QLatin1Char('@') &&
                c != QLatin1Char('_') && c != QLatin1Char('.')) {
                why = QStringLiteral("bad key: ") + key;
                return false;
            }
        }
        QString raw = line.mid(eq + 1);
        // Only spaces after '=' are dropped. Tabs and trailing blanks stay in the value, while
        // blanks before '=' went with the key's trim.
        while (raw.startsWith(QLatin1Char(' ')))
            raw.remove(0, 1);
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) != QLatin1Char('\\')) {
                value += raw.at(i);
                continue;
            }
            // "a\sb" unescapes to "a b", while a value ending in a lone backslash has nothing to
            // escape and fails.
            if (++i >= raw.size()) {
                why = QStringLiteral("value ends in a backslash: ") + key;
                return false;
            }
            switch (raw.at(i).unicode()) {
            case 's':
                value += QLatin1Char(' ');
                break;
            case 'n':
                value += QLatin1Char('\n');
                break;
            case 't':
                value += QLatin1Char('\t');
                break;
            case 'r':
                value += QLatin1Char('\r');
                break;
            case '\\':
                value += QLatin1Char('\\');
                break;
            default:
                why = QStringLiteral("unknown escape in ") + key;
                return false;
            }
        }
        // groups[group] already exists, because its header line inserted it.
        if (groups[group].contains(key)) {
            why = QStringLiteral("key twice: ") + key;
            return false;
        }
        groups[group][key] = value;
    }
    return true;
}

bool desktopExecArguments(const QString& exec, const QByteArray& file, QList<QByteArray>& args,
                          QString& why) {
    args.clear();
    // Space is absent because it separates arguments, and '"' is handled before this check.
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    const QByteArray bytes = exec.toUtf8();
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        if (bytes.at(i) == ' ') {
            ++i;
            continue;
        }
        QByteArray arg;
        bool isFile = false;
        // Quoted and unquoted pieces join into one argument: a"b c"d gives "ab cd".
        while (i < n && bytes.at(i) != ' ') {
            const char c = bytes.at(i);
            if (c == '"') {
                ++i;
                while (i < n && bytes.at(i) != '"') {
                    char d = bytes.at(i);
                    if (d == '\\') {
                        if (i + 1 >= n || !QByteArray("\"`$\\").contains(bytes.at(i + 1))) {
                            why = QStringLiteral("bad escape inside quotes");
                            return false;
                        }
                        d = bytes.at(++i);
                    } else if (d == '`' || d == '$') {
                        why = QStringLiteral("unescaped ` or $ inside quotes");
                        return false;
                    } else if (d == '%') {
                        if (i + 1 >= n || bytes.at(i + 1) != '%') {
                            why = QStringLiteral("field code inside quotes");
                            return false;
                        }
                        ++i;
                    }
                    arg += d;
                    ++i;
                }
                if (i >= n) {
                    why = QStringLiteral("unclosed quote");
                    return false;
                }
                ++i;
                continue;
            }
            if (reserved.contains(QLatin1Char(c))) {
                why = QStringLiteral("reserved character outside quotes");
                return false;
            }
            if (c == '%') {
                if (i + 1 < n && bytes.at(i + 1) == '%') {
                    arg += '%';
                    i += 2;
                    continue;
                }
                // %f counts only as a whole argument: nothing may precede it and a space or the
                // end must follow, so "x%f" and "%fx" fail.
                if (i + 1 < n && bytes.at(i + 1) == 'f' && arg.isEmpty() &&
                    (i + 2 == n || bytes.at(i + 2) == ' ')) {
                    isFile = true;
                    i += 2;
                    continue;
                }
                why = QStringLiteral("unexpected field code");
                return false;
            }
            arg += c;
            ++i;
        }
        // An Exec value of "prog --open %f" with file "/a b" gives the arguments prog, --open and
        // "/a b", with the file's bytes unquoted.
        args.append(isFile ? file : arg);
    }
    if (args.isEmpty()) {
        why = QStringLiteral("no program");
        return false;
    }
    return true;
}

bool shellParseArgv(const QByteArray& text, QList<QByteArray>& args, QString& why) {
    args.clear();
    QByteArray word;
    bool inWord = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text.at(i);
        // '#' starts a comment only between words, so a#b stays one word. The outer ++i steps over
        // the newline that ends the comment.
        if (!inWord && c == '#') {
            while (i < n && text.at(i) != '\n')
                ++i;
            continue;
        }
        if (isBlank(c)) {
            if (inWord)
                args.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            if (i + 1 >= n) {
                why = QStringLiteral("text ends in a backslash");
                return false;
            }
            // A backslash-newline is dropped entirely and the word goes on; any other escaped byte
            // is taken literally.
            if (text.at(++i) != '\n')
                word += text.at(i);
        } else if (c == '\'') {
            // Single quotes have no escapes, so everything up to the next ' is copied as is.
            const qsizetype close = text.indexOf('\'', i + 1);
            if (close < 0) {
                why = QStringLiteral("unclosed single quote");
                return false;
            }
            word += text.mid(i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            ++i;
            while (i < n && text.at(i) != '"') {
                if (text.at(i) == '\\' && i + 1 < n &&
                    QByteArray("\"\\$`\n").contains(text.at(i + 1))) {
                    if (text.at(i + 1) != '\n')
                        word += text.at(i + 1);
                    i += 2;
                    continue;
                }
                word += text.at(i++);
            }
            // On success i rests on the closing quote, and the for loop's ++i steps past it.
            if (i >= n) {
                why = QStringLiteral("unclosed double quote");
                return false;
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        args.append(word);
    if (args.isEmpty()) {
        why = QStringLiteral("empty command");
        return false;
    }
    return true;
}

QByteArray fileUri(const QByteArray& path) {
    // A space becomes %20 and byte 0xB2 becomes %B2, while letters, '/' and the listed signs stay
    // as they are.
    return "file://" + path.toPercentEncoding("!$&'()*+,;=:@/");
}

bool nemoExpand(const QString& exec, const QByteArray& uri, QByteArray& command, QString& why) {
    command = exec.toUtf8();
    static const QList<QByteArray> tokens = {"%U", "%F", "%P", "%R", "%f", "%p",
                                             "%D", "%e", "%%", "%X", "%N"};
    qsizetype from = 0;
    int replaced = 0;
    for (;;) {
        const qsizetype p = command.indexOf('%', from);
        if (p < 0)
            break;
        const QByteArray token = command.mid(p, 2);
        if (token == "%U") {
            // The URI goes in between double quotes. from jumps past the insertion so that a %20
            // inside the URI is never read as a token.
            const QByteArray insertion = '"' + uri + '"';
            command.replace(p, 2, insertion);
            from = p + insertion.size();
            ++replaced;
            continue;
        }
        if (tokens.contains(token)) {
            why = QStringLiteral("Nemo would replace ") + QString::fromLatin1(token);
            return false;
        }
        // Older Nemo stops at a % that starts no token, newer ones go on.
        from = p + 1;
    }
    // A value without %U fails, and so does one with two.
    if (replaced != 1) {
        why = QStringLiteral("%U not replaced exactly once");
        return false;
    }
    return true;
}

QByteArray shellQuote(const QByteArray& bytes) {
    QByteArray out = "'";
    for (const char c : bytes)
        out += c == '\'' ? QByteArray("'\\''") : QByteArray(1, c);
    return out + '\'';
}

bool thunarExpand(const QString& command, const QByteArray& path, QByteArray& result,
                  QString& why) {
    const QByteArray text = command.toUtf8();
    result.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A % as the last byte has no code after it and is copied unchanged.
        if (text.at(i) != '%' || i + 1 >= text.size()) {
            result += text.at(i);
            continue;
        }
        const char code = text.at(++i);
        if (code == 'f') {
            // Quoting keeps a path with spaces or quotes as one shell word.
            result += shellQuote(path);
        } else if (code == '%') {
            result += '%';
        } else {
            why = QStringLiteral("unexpected code %") + QLatin1Char(code);
            return false;
        }
    }
    return true;
}
