// The file-manager entry, written into a home folder of the test's own: each
// file read back by its format's rules, and the command line each file
// manager builds from it run for real, with a program whose path holds every
// awkward character, so that the chosen file must reach it as one argument.
#include "FileManagerRules.h"
#include "NativeProcess.h"

#include "platform/NativePath.h"
#include "shell/FileManagerEntries.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMenuText = QStringLiteral("使用 Quarvex 分析");

QByteArray nativeRead(const QString& path) {
    return readFile(QFile::decodeName(pathToNative(path)), QByteArrayLiteral("<missing>"));
}

bool nativeFileExists(const QString& path) {
    struct stat st {};
    return ::lstat(pathToNative(path).constData(), &st) == 0;
}

bool isExecutable(const QString& path) {
    struct stat st {};
    return ::stat(pathToNative(path).constData(), &st) == 0 && (st.st_mode & S_IXUSR);
}

std::string show(const QByteArray& bytes) {
    return bytes.toPercentEncoding(" /'\"$%`\\()!&;=:@").toStdString();
}

// Thunar's list read back: every action's unique id, and the name and
// command of ours (their XML entities and character references resolved).
struct ThunarList {
    QStringList ids;
    QString name, command, patterns;
    QStringList types;
};

bool readThunarList(QByteArray bytes, ThunarList& list, QString& why) {
    // Thunar's reader, unlike Qt's, takes the declaration's attributes in any order.
    if (bytes.startsWith("<?xml"))
        bytes.remove(0, bytes.indexOf("?>") + 2);
    QXmlStreamReader xml(bytes);
    int depth = 0;
    QString id, name, command, patterns;
    QStringList types;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1 && xml.name() != QLatin1String("actions")) {
                why = QStringLiteral("root is not <actions>");
                return false;
            }
            if (depth == 2) {
                id.clear(), name.clear(), command.clear(), patterns.clear(), types.clear();
            } else if (depth == 3) {
                const QString element = xml.name().toString();
                if (element.endsWith(QLatin1String("-files")) ||
                    element == QLatin1String("directories")) {
                    types.append(element);
                    continue;
                }
                const QString text = xml.readElementText();
                --depth;
                if (element == QLatin1String("unique-id"))
                    id = text;
                else if (element == QLatin1String("name"))
                    name = text;
                else if (element == QLatin1String("command"))
                    command = text;
                else if (element == QLatin1String("patterns"))
                    patterns = text;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2) {
                list.ids.append(id);
                if (id == QLatin1String(kThunarActionId)) {
                    list.name = name, list.command = command, list.patterns = patterns;
                    list.types = types;
                }
            }
            --depth;
        }
    }
    if (xml.hasError()) {
        why = xml.errorString();
        return false;
    }
    return true;
}

class FileManagerEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path();
        home = base + QStringLiteral("/home");
        folders = FileManagerFolders::ofHome(home);
        folders.configDirs = {base + QStringLiteral("/xdg")};
        argvOut = base + QStringLiteral("/argv.out");
    }
    void TearDown() override { removeTree(QFile::encodeName(base)); }

    // A copy of the argument recorder under a path full of characters that
    // every format quotes in its own way.
    QString awkwardProgram() {
        const QString folder =
            base + QStringLiteral("/程序 \"双引号\" 'single' $HOME `pwd` "
                                  "back\\slash %f %U %F %% 50% ~#;&|<>*?()\t\n!");
        EXPECT_EQ(::mkdir(pathToNative(folder).constData(), 0700), 0);
        const QString program = folder + QStringLiteral("/quarvex run");
        EXPECT_TRUE(
            QFile::copy(QStringLiteral(ARGV_RECORDER), QFile::decodeName(pathToNative(program))));
        ::chmod(pathToNative(program).constData(), 0700);
        return program;
    }

    // The arguments the recorder got last, or "<none>".
    QList<QByteArray> recorded() {
        QFile f(argvOut);
        if (!f.open(QIODevice::ReadOnly))
            return {QByteArrayLiteral("<none>")};
        QByteArray bytes = f.readAll();
        f.close();
        QFile::remove(argvOut);
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        return bytes.split('\0');
    }

    int run(const QList<QByteArray>& argv, const QByteArray& workDir = {}) {
        return runNative(argv, workDir, {{"QUARVEX_ARGV_OUT", QFile::encodeName(argvOut)}});
    }

    // A file of the test's own named by these bytes.
    QByteArray makeFile(const QByteArray& name) {
        const QByteArray folder = QFile::encodeName(base) + "/files";
        ::mkdir(folder.constData(), 0700);
        const QByteArray path = folder + '/' + name;
        FILE* f = std::fopen(path.constData(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
            std::fclose(f);
        return path;
    }

    QTemporaryDir dir;
    QString base, home, argvOut;
    FileManagerFolders folders;
};

// Names that a careless command line splits, expands or cuts.
const QList<QByteArray> kAwkwardNames = {
    QByteArray("a file with blanks \"double\" 'single' $HOME $(id) `id` %f %% 100% \\back.txt"),
    QByteArray("-starts with a dash;&|<>*?#~.bin"),
    QByteArray("\xB2\xE2\xCA\xD4 gbk \xC3\x28 name"), // not UTF-8
    QByteArray("tab\there\nnewline"),
};

TEST_F(FileManagerEntryTest, EveryEntryReadsBackByItsFormatsRules) {
    const QString program = awkwardProgram();
    registerFileManagerEntries(folders, program);

    KeyFileGroups groups;
    QString why;

    // The desktop entry for "Open with".
    ASSERT_TRUE(readKeyFile(nativeRead(desktopEntryPath(folders)), groups, why))
        << why.toStdString();
    const auto& entry = groups[QStringLiteral("Desktop Entry")];
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), kMenuText);
    EXPECT_TRUE(entry.value(QStringLiteral("MimeType"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("application/octet-stream")));
    QList<QByteArray> args;
    ASSERT_TRUE(desktopExecArguments(entry.value(QStringLiteral("Exec")), "FILE", args, why))
        << why.toStdString();
    EXPECT_TRUE(args.contains(pathToNative(program)));
    EXPECT_EQ(args.last(), "FILE");

    // Dolphin's service menu: executable, for all files, one action.
    const QString dolphin = dolphinServiceMenuPath(folders);
    EXPECT_TRUE(dolphin.startsWith(home + QStringLiteral("/.local/share/kio/servicemenus/")));
    EXPECT_TRUE(isExecutable(dolphin));
    ASSERT_TRUE(readKeyFile(nativeRead(dolphin), groups, why)) << why.toStdString();
    const auto& service = groups[QStringLiteral("Desktop Entry")];
    EXPECT_EQ(service.value(QStringLiteral("Type")), QStringLiteral("Service"));
    EXPECT_EQ(service.value(QStringLiteral("X-KDE-ServiceTypes")),
              QStringLiteral("KonqPopupMenu/Plugin"));
    EXPECT_TRUE(service.value(QStringLiteral("MimeType"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("all/allfiles")));
    const QStringList actions =
        service.value(QStringLiteral("Actions")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_EQ(actions.size(), 1);
    const auto& action = groups[QStringLiteral("Desktop Action ") + actions[0]];
    EXPECT_EQ(action.value(QStringLiteral("Name")), kMenuText + QStringLiteral("(&A)"));
    ASSERT_TRUE(desktopExecArguments(action.value(QStringLiteral("Exec")), "FILE", args, why))
        << why.toStdString();
    EXPECT_TRUE(args.contains(pathToNative(program)));
    EXPECT_EQ(args.last(), "FILE");

    // Nemo's action: one file of any kind, and a program that gets the URI.
    ASSERT_TRUE(readKeyFile(nativeRead(nemoActionPath(folders)), groups, why)) << why.toStdString();
    const auto& nemo = groups[QStringLiteral("Nemo Action")];
    EXPECT_EQ(nemo.value(QStringLiteral("Name")), kMenuText + QStringLiteral("(_A)"));
    EXPECT_EQ(nemo.value(QStringLiteral("Selection")), QStringLiteral("s"));
    EXPECT_EQ(nemo.value(QStringLiteral("Extensions")), QStringLiteral("any;"));
    EXPECT_EQ(nemo.value(QStringLiteral("Quote")), QStringLiteral("double"));
    EXPECT_NE(nemo.value(QStringLiteral("Active")), QStringLiteral("false"));

    // Nautilus's script: executable, named by the menu text.
    EXPECT_EQ(nautilusScriptPath(folders),
              home + QStringLiteral("/.local/share/nautilus/scripts/") + kMenuText);
    EXPECT_TRUE(isExecutable(nautilusScriptPath(folders)));

    // Thunar's list: well-formed, our action for every kind of file.
    ThunarList thunar;
    ASSERT_TRUE(readThunarList(nativeRead(thunarActionsPath(folders)), thunar, why))
        << why.toStdString();
    EXPECT_EQ(thunar.ids, QStringList{QLatin1String(kThunarActionId)});
    EXPECT_EQ(thunar.name, kMenuText + QStringLiteral("(_A)"));
    EXPECT_EQ(thunar.patterns, QStringLiteral("*"));
    for (const char* type :
         {"audio-files", "image-files", "other-files", "text-files", "video-files"})
        EXPECT_TRUE(thunar.types.contains(QLatin1String(type))) << type;
    EXPECT_FALSE(thunar.types.contains(QStringLiteral("directories")));
}

TEST_F(FileManagerEntryTest, EachFileManagersCommandLineGivesTheProgramTheFileAsOneArgument) {
    const QString program = awkwardProgram();
    registerFileManagerEntries(folders, program);

    KeyFileGroups desktop, dolphin, nemo;
    QString why;
    ASSERT_TRUE(readKeyFile(nativeRead(desktopEntryPath(folders)), desktop, why));
    ASSERT_TRUE(readKeyFile(nativeRead(dolphinServiceMenuPath(folders)), dolphin, why));
    ASSERT_TRUE(readKeyFile(nativeRead(nemoActionPath(folders)), nemo, why));
    ThunarList thunar;
    ASSERT_TRUE(readThunarList(nativeRead(thunarActionsPath(folders)), thunar, why));
    const QByteArray script = pathToNative(nautilusScriptPath(folders));

    for (const QByteArray& name : kAwkwardNames) {
        SCOPED_TRACE(show(name));
        const QByteArray file = makeFile(name);
        const QList<QByteArray> expected{file};
        QList<QByteArray> argv;

        // "Open with", as every desktop builds it from the desktop entry.
        ASSERT_TRUE(desktopExecArguments(
            desktop[QStringLiteral("Desktop Entry")][QStringLiteral("Exec")], file, argv, why))
            << why.toStdString();
        EXPECT_EQ(run(argv), 0);
        EXPECT_EQ(recorded(), expected) << "desktop entry";

        // Dolphin, from the service menu's action.
        ASSERT_TRUE(desktopExecArguments(
            dolphin[QStringLiteral("Desktop Action quarvexScan")][QStringLiteral("Exec")], file,
            argv, why))
            << why.toStdString();
        EXPECT_EQ(run(argv), 0);
        EXPECT_EQ(recorded(), expected) << "Dolphin";

        // Nautilus runs the script with the name relative to the file's folder
        // as the working folder, or with the whole path.
        const qsizetype slash = file.lastIndexOf('/');
        EXPECT_EQ(run({script, file.mid(slash + 1)}, file.left(slash)), 0);
        EXPECT_EQ(recorded(), expected) << "Nautilus, by name";
        EXPECT_EQ(run({script, file}), 0);
        EXPECT_EQ(recorded(), expected) << "Nautilus, by path";

        // Nemo replaces %U with the file's URI in double quotes and splits the
        // line with GLib's parser; the program takes the URI as the file.
        QByteArray command;
        ASSERT_TRUE(nemoExpand(nemo[QStringLiteral("Nemo Action")][QStringLiteral("Exec")],
                               fileUri(file), command, why))
            << why.toStdString();
        ASSERT_TRUE(shellParseArgv(command, argv, why)) << why.toStdString();
        EXPECT_EQ(run(argv), 0);
        const QList<QByteArray> got = recorded();
        ASSERT_EQ(got.size(), 1) << "Nemo";
        EXPECT_EQ(pathToNative(pathFromArgument(got[0])), file) << "Nemo gave " << show(got[0]);

        // Thunar puts the quoted path for %f and runs the line with /bin/sh.
        ASSERT_TRUE(thunarExpand(thunar.command, file, command, why)) << why.toStdString();
        EXPECT_EQ(run({"/bin/sh", "-c", command}), 0);
        EXPECT_EQ(recorded(), expected) << "Thunar";
    }
}

// GLib's own launcher, as GNOME Files, Nemo and Thunar use it for "Open with".
TEST_F(FileManagerEntryTest, GlibLaunchesTheDesktopEntryWithTheFile) {
    if (::access("/usr/bin/gio", X_OK) != 0)
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    const QString program = awkwardProgram();
    registerFileManagerEntries(folders, program);
    for (const QByteArray& name : kAwkwardNames) {
        SCOPED_TRACE(show(name));
        const QByteArray file = makeFile(name);
        EXPECT_EQ(run({"/usr/bin/gio", "launch", pathToNative(desktopEntryPath(folders)), file}),
                  0);
        // gio returns once it has started the program.
        ASSERT_TRUE(waitFor([&] { return QFile::exists(argvOut); }, 10000));
        EXPECT_EQ(recorded(), QList<QByteArray>{file});
    }
}

TEST_F(FileManagerEntryTest, RegisteringTwiceLeavesOneSetAndRemovingLeavesNone) {
    const QString first = awkwardProgram();
    registerFileManagerEntries(folders, first);
    // A moved program registers again: the entries name the new place.
    const QString moved = base + QStringLiteral("/moved quarvex");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARGV_RECORDER), moved));
    registerFileManagerEntries(folders, moved);

    const QStringList files = {desktopEntryPath(folders), dolphinServiceMenuPath(folders),
                               nautilusScriptPath(folders), nemoActionPath(folders),
                               thunarActionsPath(folders)};
    for (const QString& f : files)
        EXPECT_TRUE(nativeFileExists(f)) << f.toStdString();
    KeyFileGroups groups;
    QString why;
    QList<QByteArray> args;
    ASSERT_TRUE(readKeyFile(nativeRead(desktopEntryPath(folders)), groups, why));
    ASSERT_TRUE(desktopExecArguments(
        groups[QStringLiteral("Desktop Entry")][QStringLiteral("Exec")], "F", args, why));
    EXPECT_EQ(args, (QList<QByteArray>{pathToNative(moved), "F"}));
    ThunarList thunar;
    ASSERT_TRUE(readThunarList(nativeRead(thunarActionsPath(folders)), thunar, why));
    EXPECT_EQ(thunar.ids, QStringList{QLatin1String(kThunarActionId)});
    QByteArray command;
    ASSERT_TRUE(thunarExpand(thunar.command, "F", command, why));
    EXPECT_TRUE(command.startsWith(shellQuote(QFile::encodeName(moved))));
    // Nothing else was left beside the entries (no temporary files).
    for (const QString& f : files) {
        const QString folder = f.left(f.lastIndexOf(QLatin1Char('/')));
        EXPECT_EQ(QDir(QFile::decodeName(pathToNative(folder))).entryList(QDir::Files).size(), 1)
            << folder.toStdString();
    }

    removeFileManagerEntries(folders);
    for (const QString& f : {desktopEntryPath(folders), dolphinServiceMenuPath(folders),
                             nautilusScriptPath(folders), nemoActionPath(folders)})
        EXPECT_FALSE(nativeFileExists(f)) << f.toStdString();
    ASSERT_TRUE(readThunarList(nativeRead(thunarActionsPath(folders)), thunar = {}, why));
    EXPECT_TRUE(thunar.ids.isEmpty());

    // Removing again, with nothing registered, changes nothing and fails nowhere.
    const QByteArray list = nativeRead(thunarActionsPath(folders));
    removeFileManagerEntries(folders);
    EXPECT_EQ(nativeRead(thunarActionsPath(folders)), list);
}

// The user's own Thunar actions, in the shapes Thunar and people write them.
const QList<QByteArray> kUserLists = {
    // As Thunar saves it.
    "<?xml version=\"1.0\" "
    "encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<icon>utilities-terminal</icon>\n"
    "\t<name>Open Terminal "
    "Here</name>\n\t<submenu></submenu>\n\t<unique-id>1700000000000000-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "\t<description>Example for a custom action</description>\n\t<range></range>\n"
    "\t<patterns>*</patterns>\n\t<startup-notify/>\n\t<directories/>\n</action>\n</actions>\n",
    // Edited by hand: comments, CDATA, CR LF, entities, our id in a comment.
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- my actions; "
    "<unique-id>quarvex-scan</unique-id> -->\r\n"
    "<actions>\r\n  <action><name>Grep &amp; count</name><unique-id>mine</unique-id>"
    "<command><![CDATA[grep -c x %f | xmessage -file - </action>]]></command>"
    "<patterns>*.txt</patterns><text-files/></action>\r\n  </actions>\r\n",
    // All on one line, as older Thunar wrote it.
    "<?xml encoding=\"UTF-8\" version=\"1.0\"?>\n<actions><action><icon></icon><name>Zip</name>"
    "<command>zip -r x.zip %F</command><description></description><patterns>*</patterns>"
    "<other-files/></action></actions>\n",
    // No action at all.
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions/>\n",
};

TEST_F(FileManagerEntryTest, ThunarListKeepsTheUsersActionsByteForByte) {
    const QString program = awkwardProgram();
    for (const QByteArray& original : kUserLists) {
        SCOPED_TRACE(original.toStdString());
        const QString path = thunarActionsPath(folders);
        ASSERT_TRUE(QDir().mkpath(
            QFile::decodeName(pathToNative(folders.configHome + QStringLiteral("/Thunar")))));
        writeFile(QFile::decodeName(pathToNative(path)), original);
        ThunarList before;
        QString why;
        ASSERT_TRUE(readThunarList(original, before, why)) << why.toStdString();

        registerFileManagerEntries(folders, program);
        registerFileManagerEntries(folders, program);
        const QByteArray registered = nativeRead(path);
        ThunarList after;
        ASSERT_TRUE(readThunarList(registered, after, why)) << why.toStdString();
        EXPECT_EQ(after.ids, before.ids + QStringList{QLatin1String(kThunarActionId)});
        EXPECT_EQ(after.name, kMenuText + QStringLiteral("(_A)"));
        if (!original.contains("<actions/>")) {
            // Everything but our action is the user's text as it was.
            const qsizetype begin = registered.lastIndexOf("<action>");
            const qsizetype end = registered.indexOf("</action>", begin) + 9;
            QByteArray rest = registered;
            rest.remove(begin, end - begin);
            if (rest.size() == original.size() + 1)
                rest.remove(begin, 1); // the line end that came with it
            EXPECT_EQ(rest, original);
        }

        removeFileManagerEntries(folders);
        const QByteArray removed = nativeRead(path);
        if (original.contains("<actions/>")) {
            ASSERT_TRUE(readThunarList(removed, after = {}, why));
            EXPECT_TRUE(after.ids.isEmpty());
        } else {
            EXPECT_EQ(removed, original);
        }
    }
}

TEST_F(FileManagerEntryTest, ThunarStartsFromTheSystemsListAndLeavesAnUnreadableOneAlone) {
    const QString program = awkwardProgram();
    // Without a list of the user's, Thunar shows the system's: ours joins it.
    const QByteArray shipped =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE actions [\n  <!ELEMENT actions "
        "(action)+>\n]>\n"
        "<actions>\n\n  <action>\n    <icon>utilities-terminal</icon>\n    <patterns>*</patterns>\n"
        "    <_name>Open Terminal Here</_name>\n    <command>exo-open %f</command>\n"
        "    <directories/>\n  </action>\n\n</actions>\n";
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/xdg/Thunar")));
    writeFile(base + QStringLiteral("/xdg/Thunar/uca.xml"), shipped);
    registerFileManagerEntries(folders, program);
    ThunarList list;
    QString why;
    ASSERT_TRUE(readThunarList(nativeRead(thunarActionsPath(folders)), list, why))
        << why.toStdString();
    EXPECT_EQ(list.ids, (QStringList{QString(), QLatin1String(kThunarActionId)}));
    removeFileManagerEntries(folders);
    EXPECT_EQ(nativeRead(thunarActionsPath(folders)), shipped);

    // A list that is not well-formed XML is the user's to mend: never touched.
    const QByteArray broken = "<actions><action><name>half</name>\n";
    writeFile(QFile::decodeName(pathToNative(thunarActionsPath(folders))), broken);
    registerFileManagerEntries(folders, program);
    EXPECT_EQ(nativeRead(thunarActionsPath(folders)), broken);
    removeFileManagerEntries(folders);
    EXPECT_EQ(nativeRead(thunarActionsPath(folders)), broken);
}

// The folders come from the XDG variables when they hold absolute paths.
TEST(FileManagerFoldersTest, FromEnvironment) {
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_DATA_HOME"),
                                qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_CONFIG_DIRS")};
    qputenv("HOME", "/home/\xB2\xE2");
    qputenv("XDG_DATA_HOME", "relative/ignored");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    qputenv("XDG_CONFIG_DIRS", "/a:relative:/b");
    const FileManagerFolders f = FileManagerFolders::fromEnvironment();
    EXPECT_EQ(pathToNative(f.dataHome), QByteArray("/home/\xB2\xE2/.local/share"));
    EXPECT_EQ(f.configHome, QStringLiteral("/cfg"));
    EXPECT_EQ(f.configDirs, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    qunsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(FileManagerFolders::fromEnvironment().configDirs,
              QStringList{QStringLiteral("/etc/xdg")});
    const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    for (int i = 0; i < 4; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

} // namespace
