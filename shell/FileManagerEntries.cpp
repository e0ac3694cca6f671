#include "shell/FileManagerEntries.h"

#include "platform/NativePath.h"

#include <QXmlStreamReader>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kMenuText = "使用 Quarvex 分析";
const char* const kEntryName = "quarvex-scan";

// ---- files, by their native names ------------------------------------------

void makeFolders(const QString& folder) {
    const QByteArray native = pathToNative(folder);
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i == native.size() || native.at(i) == '/')
            ::mkdir(native.left(i).constData(), 0700);
    }
}

QString folderOf(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

bool readWhole(const QString& path, QByteArray& bytes) {
    const int fd = ::open(pathToNative(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    return true;
}

// Written beside the target and renamed over it, so a failure never leaves a
// half-written entry (or a half-written list of the user's Thunar actions).
void writeWhole(const QString& path, const QByteArray& bytes, mode_t mode) {
    makeFolders(folderOf(path));
    QByteArray temp = pathToNative(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    bool ok = ::fchmod(fd, mode) == 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), pathToNative(path).constData()) != 0)
        ::unlink(temp.constData());
}

void removeFile(const QString& path) {
    ::unlink(pathToNative(path).constData());
}

// ---- quoting, one function per format's rule --------------------------------

// A key-file string value (desktop entries, service menus, Nemo actions):
// backslash, newline, tab and carriage return escaped, a leading blank as \s.
QString keyFileValue(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (i == 0 && c == QLatin1Char(' '))
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

// A word in double quotes with `"`, `` ` ``, `$` and `\` escaped by a
// backslash, each `%` followed by percentSuffix.
QString doubleQuotedWord(const QString& arg, QLatin1String percentSuffix) {
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
        if (c == QLatin1Char('%'))
            out += percentSuffix;
    }
    return out + QLatin1Char('"');
}

// One argument of a desktop entry's Exec key, with `%` written as `%%` so that
// it is no field code. The key-file escaping comes on top (keyFileValue).
QString desktopExecArgument(const QString& arg) {
    return doubleQuotedWord(arg, QLatin1String("%"));
}

// The Exec value that starts program with the chosen file. GLib looks the
// program up before it turns %% into %, so a path holding % would not be
// found: such a path goes to /bin/sh as an argument instead.
QString desktopExec(const QString& program) {
    if (!program.contains(QLatin1Char('%')))
        return desktopExecArgument(program) + QLatin1String(" %f");
    return QLatin1String("/bin/sh -c ") +
           desktopExecArgument(QStringLiteral("exec \"$0\" \"$1\"")) + QLatin1Char(' ') +
           desktopExecArgument(program) + QLatin1String(" %f");
}

// A word for Nemo's command line, which is split by GLib's shell-like parser
// after Nemo has replaced its tokens. Nemo knows no escape for `%`, so each
// `%` ends the quoted part and a new one begins right after it (`%""`): the
// parser joins the parts into one word, and Nemo sees no token there.
QString nemoExecWord(const QString& arg) {
    return doubleQuotedWord(arg, QLatin1String("\"\""));
}

// A word for /bin/sh in single quotes; a single quote becomes '\''.
QByteArray shellWord(const QByteArray& arg) {
    QByteArray out = "'";
    for (const char c : arg) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + '\'';
}

// Thunar replaces its % codes (%% is a percent sign) and runs the result with
// /bin/sh -c.
QString thunarCommandWord(const QString& arg) {
    QString word = QString::fromUtf8(shellWord(arg.toUtf8()));
    return word.replace(QLatin1Char('%'), QLatin1String("%%"));
}

// Element text: markup characters as entities, and the control characters that
// XML keeps (tab, newline, carriage return) as character references, since a
// reader folds a bare carriage return into a newline.
QString xmlText(const QString& text) {
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// True when text came from valid UTF-8: it holds no lone surrogate, so none
// of the escaped bytes of pathFromNative.
bool isUnicodeText(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// XML 1.0 cannot hold the other control characters at all.
bool xmlCanHold(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

QString menuText() {
    return QString::fromUtf8(kMenuText);
}

// ---- the entries -------------------------------------------------------------

QByteArray desktopEntry(const QString& program) {
    QString s;
    s += QLatin1String("[Desktop Entry]\n");
    s += QLatin1String("Type=Application\n");
    s += QLatin1String("Version=1.0\n");
    s += QLatin1String("Name=") + keyFileValue(menuText()) + QLatin1Char('\n');
    s += QLatin1String("Exec=") + keyFileValue(desktopExec(program)) + QLatin1Char('\n');
    s += QLatin1String("Terminal=false\n");
    // Every file type is a kind of application/octet-stream.
    s += QLatin1String("MimeType=application/octet-stream;\n");
    s += QLatin1String("Categories=Utility;\n");
    return s.toUtf8();
}

QByteArray dolphinServiceMenu(const QString& program) {
    QString s;
    s += QLatin1String("[Desktop Entry]\n");
    s += QLatin1String("Type=Service\n");
    s += QLatin1String("MimeType=all/allfiles;\n");
    s += QLatin1String("X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n");
    s += QLatin1String("X-KDE-Priority=TopLevel\n");
    s += QLatin1String("Actions=quarvexScan;\n\n");
    s += QLatin1String("[Desktop Action quarvexScan]\n");
    s += QLatin1String("Name=") + keyFileValue(menuText() + QLatin1String("(&A)")) +
         QLatin1Char('\n');
    s += QLatin1String("Exec=") + keyFileValue(desktopExec(program)) + QLatin1Char('\n');
    return s.toUtf8();
}

// Nautilus runs the script with the chosen files as arguments, from a local
// folder by name relative to that folder, which becomes the working folder.
QByteArray nautilusScript(const QString& program) {
    QByteArray s;
    s += "#!/bin/sh\n";
    s += "# ";
    s += kMenuText;
    s += ": starts Quarvex with the chosen file.\n";
    s += "[ $# -gt 0 ] || exit 0\n";
    s += "case $1 in\n";
    s += "/*) f=$1 ;;\n";
    s += "*) f=$PWD/$1 ;;\n";
    s += "esac\n";
    s += "exec " + shellWord(pathToNative(program)) + " \"$f\"\n";
    return s;
}

// Nemo puts file paths into its command line with only their quotes escaped,
// which breaks names holding backslashes; a file's URI holds none of the
// characters that its parser treats specially inside double quotes. The URI
// comes first, so that Nemo has replaced it before it meets any % of the
// program's path.
QByteArray nemoAction(const QString& program) {
    QString s;
    s += QLatin1String("[Nemo Action]\n");
    s += QLatin1String("Active=true\n");
    s += QLatin1String("Name=") + keyFileValue(menuText() + QLatin1String("(_A)")) +
         QLatin1Char('\n');
    s +=
        QLatin1String("Exec=") +
        keyFileValue(QLatin1String("/bin/sh -c 'exec \"$1\" \"$0\"' %U ") + nemoExecWord(program)) +
        QLatin1Char('\n');
    s += QLatin1String("Selection=s\n");
    s += QLatin1String("Extensions=any;\n");
    s += QLatin1String("Quote=double\n");
    return s.toUtf8();
}

QString thunarAction(const QString& program) {
    QString s;
    s += QLatin1String("<action>\n");
    s += QLatin1String("\t<icon></icon>\n");
    s += QLatin1String("\t<name>") + xmlText(menuText() + QLatin1String("(_A)")) +
         QLatin1String("</name>\n");
    s += QLatin1String("\t<unique-id>") + QLatin1String(kThunarActionId) +
         QLatin1String("</unique-id>\n");
    s += QLatin1String("\t<command>") + xmlText(thunarCommandWord(program) + QLatin1String(" %f")) +
         QLatin1String("</command>\n");
    s += QLatin1String("\t<description></description>\n");
    s += QLatin1String("\t<patterns>*</patterns>\n");
    for (const char* type :
         {"audio-files", "image-files", "other-files", "text-files", "video-files"})
        s += QLatin1String("\t<") + QLatin1String(type) + QLatin1String("/>\n");
    s += QLatin1String("</action>");
    return s;
}

// ---- Thunar's list of actions ------------------------------------------------

struct ActionList {
    struct Action {
        qsizetype begin = 0, end = 0; // the element's text, tags included
        QString uniqueId;
    };
    QList<Action> actions;
    qsizetype rootBegin = 0, rootEnd = 0; // <actions>...</actions>
    qsizetype closeBegin = 0;             // where </actions> starts
    bool rootIsEmptyTag = false;          // <actions/>
};

// Finds the root's <action> children and their unique ids by the text
// offsets of their tags, so that everything else keeps its bytes. The reader
// tells where each tag ends; a tag holds no '<' of its own, so it starts at
// the last '<' before that. False when the text is not a well-formed list.
bool scanActions(const QString& text, ActionList& list) {
    // Thunar's reader takes the declaration with its attributes in any order,
    // Qt's does not: blanks of the same length keep the offsets.
    QString scanned = text;
    if (scanned.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = scanned.indexOf(QLatin1String("?>"));
        if (end > 0)
            scanned.replace(0, end + 2, QString(end + 2, QLatin1Char(' ')));
    }
    const auto tagStart = [&](qsizetype tagEnd) {
        return text.lastIndexOf(QLatin1Char('<'), tagEnd - 1);
    };
    QXmlStreamReader xml(scanned);
    int depth = 0;
    bool haveRoot = false, rootClosed = false, inAction = false;
    qsizetype rootStartEnd = 0;
    ActionList::Action current;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const qsizetype tagEnd = qsizetype(xml.characterOffset());
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                if (xml.name() != QLatin1String("actions"))
                    return false;
                haveRoot = true;
                list.rootBegin = tagStart(tagEnd);
                rootStartEnd = tagEnd;
            } else if (depth == 2 && xml.name() == QLatin1String("action")) {
                current = {};
                current.begin = tagStart(tagEnd);
                inAction = true;
            } else if (depth == 3 && inAction && xml.name() == QLatin1String("unique-id")) {
                current.uniqueId = xml.readElementText().trimmed();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && inAction) {
                current.end = tagEnd;
                list.actions.append(current);
                inAction = false;
            } else if (depth == 1) {
                list.rootIsEmptyTag = tagEnd == rootStartEnd;
                list.closeBegin = list.rootIsEmptyTag ? tagEnd : tagStart(tagEnd);
                list.rootEnd = tagEnd;
                rootClosed = true;
            }
            --depth;
        }
    }
    if (xml.hasError() || !haveRoot || !rootClosed)
        return false;
    // The offsets must frame the tags they stand for, or nothing is touched.
    const QStringView view(text);
    for (const ActionList::Action& a : list.actions) {
        if (a.begin < 0 || !view.mid(a.begin).startsWith(QLatin1String("<action")) ||
            !view.left(a.end).endsWith(QLatin1Char('>')))
            return false;
    }
    if (list.rootBegin < 0 || !view.mid(list.rootBegin).startsWith(QLatin1String("<actions")))
        return false;
    return list.rootIsEmptyTag ? view.left(list.rootEnd).endsWith(QLatin1String("/>"))
                               : view.mid(list.closeBegin).startsWith(QLatin1String("</actions"));
}

// The start of pos's line when only blanks precede pos on it, else -1.
qsizetype ownLineStart(const QString& text, qsizetype pos) {
    qsizetype i = pos;
    while (i > 0 && (text.at(i - 1) == QLatin1Char(' ') || text.at(i - 1) == QLatin1Char('\t')))
        --i;
    return (i == 0 || text.at(i - 1) == QLatin1Char('\n')) ? i : -1;
}

// Removes our actions, each with its line when it stood on lines of its own.
bool removeOurActions(QString& text) {
    ActionList list;
    if (!scanActions(text, list))
        return false;
    for (qsizetype k = list.actions.size() - 1; k >= 0; --k) {
        const ActionList::Action& a = list.actions.at(k);
        if (a.uniqueId != QLatin1String(kThunarActionId))
            continue;
        qsizetype begin = a.begin, end = a.end;
        const qsizetype lineStart = ownLineStart(text, begin);
        const qsizetype lineEnd = text.mid(end, 2) == QLatin1String("\r\n") ? 2
                                  : text.mid(end, 1) == QLatin1String("\n") ? 1
                                                                            : 0;
        if (lineStart >= 0 && lineEnd > 0) {
            begin = lineStart;
            end += lineEnd;
        }
        text.remove(begin, end - begin);
    }
    return true;
}

// Adds action as the last child of the root, on lines of its own where the
// closing tag stands on its own line.
bool insertAction(QString& text, const QString& action) {
    ActionList list;
    if (!scanActions(text, list))
        return false;
    if (list.rootIsEmptyTag) {
        text.replace(list.rootBegin, list.rootEnd - list.rootBegin,
                     QLatin1String("<actions>\n") + action + QLatin1String("\n</actions>"));
        return true;
    }
    const qsizetype lineStart = ownLineStart(text, list.closeBegin);
    if (lineStart >= 0)
        text.insert(lineStart, action + QLatin1Char('\n'));
    else
        text.insert(list.closeBegin, action);
    return true;
}

// The user's list when there is one, else the one the system ships (which
// Thunar shows until the user has a list of their own), else an empty one.
QByteArray thunarBaseList(const FileManagerFolders& folders, bool& isUsers) {
    QByteArray bytes;
    isUsers = readWhole(thunarActionsPath(folders), bytes);
    if (isUsers)
        return bytes;
    for (const QString& dir : folders.configDirs) {
        if (readWhole(dir + QStringLiteral("/Thunar/uca.xml"), bytes))
            return bytes;
    }
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
}

void registerThunarAction(const FileManagerFolders& folders, const QString& program) {
    bool isUsers = false;
    const QByteArray bytes = thunarBaseList(folders, isUsers);
    QString text = pathFromNative(bytes);
    // A list we cannot read as XML text stays as it is.
    if (!isUnicodeText(text) || !removeOurActions(text) ||
        !insertAction(text, thunarAction(program)))
        return;
    writeWhole(thunarActionsPath(folders), text.toUtf8(), 0644);
}

void removeThunarAction(const FileManagerFolders& folders) {
    QByteArray bytes;
    if (!readWhole(thunarActionsPath(folders), bytes))
        return;
    QString text = pathFromNative(bytes);
    if (!isUnicodeText(text) || !removeOurActions(text))
        return;
    const QByteArray after = text.toUtf8();
    if (after != bytes)
        writeWhole(thunarActionsPath(folders), after, 0644);
}

QString homeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return pathFromNative(home);
    if (const passwd* pw = ::getpwuid(::getuid()))
        return pathFromNative(QByteArray(pw->pw_dir));
    return QStringLiteral("/");
}

// An XDG folder variable counts only when it holds an absolute path.
QString xdgFolder(const char* name, const QString& fallback) {
    const QString value = pathFromNative(qgetenv(name));
    return value.startsWith(QLatin1Char('/')) ? value : fallback;
}

} // namespace

FileManagerFolders FileManagerFolders::ofHome(const QString& home) {
    FileManagerFolders f;
    f.dataHome = home + QStringLiteral("/.local/share");
    f.configHome = home + QStringLiteral("/.config");
    f.configDirs = {QStringLiteral("/etc/xdg")};
    return f;
}

FileManagerFolders FileManagerFolders::fromEnvironment() {
    FileManagerFolders f = ofHome(homeFolder());
    f.dataHome = xdgFolder("XDG_DATA_HOME", f.dataHome);
    f.configHome = xdgFolder("XDG_CONFIG_HOME", f.configHome);
    QStringList dirs;
    for (const QString& dir : pathFromNative(qgetenv("XDG_CONFIG_DIRS")).split(QLatin1Char(':'))) {
        if (dir.startsWith(QLatin1Char('/')))
            dirs.append(dir);
    }
    if (!dirs.isEmpty())
        f.configDirs = dirs;
    return f;
}

QString desktopEntryPath(const FileManagerFolders& folders) {
    return folders.dataHome + QStringLiteral("/applications/") + QLatin1String(kEntryName) +
           QStringLiteral(".desktop");
}

QString dolphinServiceMenuPath(const FileManagerFolders& folders) {
    return folders.dataHome + QStringLiteral("/kio/servicemenus/") + QLatin1String(kEntryName) +
           QStringLiteral(".desktop");
}

QString nautilusScriptPath(const FileManagerFolders& folders) {
    return folders.dataHome + QStringLiteral("/nautilus/scripts/") + menuText();
}

QString nemoActionPath(const FileManagerFolders& folders) {
    return folders.dataHome + QStringLiteral("/nemo/actions/") + QLatin1String(kEntryName) +
           QStringLiteral(".nemo_action");
}

QString thunarActionsPath(const FileManagerFolders& folders) {
    return folders.configHome + QStringLiteral("/Thunar/uca.xml");
}

void registerFileManagerEntries(const FileManagerFolders& folders, const QString& programPath) {
    // The script is bytes and carries any path; the other formats are UTF-8
    // text and cannot name a program whose path is not.
    writeWhole(nautilusScriptPath(folders), nautilusScript(programPath), 0755);
    if (!isUnicodeText(programPath))
        return;
    writeWhole(desktopEntryPath(folders), desktopEntry(programPath), 0644);
    // Dolphin runs service menus of the user's own folders only when executable.
    writeWhole(dolphinServiceMenuPath(folders), dolphinServiceMenu(programPath), 0755);
    writeWhole(nemoActionPath(folders), nemoAction(programPath), 0644);
    if (xmlCanHold(programPath))
        registerThunarAction(folders, programPath);
}

void removeFileManagerEntries(const FileManagerFolders& folders) {
    removeFile(desktopEntryPath(folders));
    removeFile(dolphinServiceMenuPath(folders));
    removeFile(nautilusScriptPath(folders));
    removeFile(nemoActionPath(folders));
    removeThunarAction(folders);
}

QString runningProgramPath() {
    return nativeSymLinkTarget(QStringLiteral("/proc/self/exe"));
}
