// Where the program writes when its folder can or cannot be written. The
// read-only cases need a user whom permissions bind: ctest runs this program
// through tests/install/as-user.sh, which drops root.
#include "identify/LogFile.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a temporary tree with a program folder holding a shipped defs.qpk and a separate
// home; HOME and XDG_DATA_HOME point into it and are restored afterwards.
class DataFolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString program, home;
    QByteArray savedHome, savedXdg;
    bool hadXdg = false;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = dir.path() + "/program/";
        home = dir.path() + "/home";
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(QDir().mkpath(home));
        writeFile(program + "defs.qpk", "shipped");
        savedHome = qgetenv("HOME");
        // hadXdg tells an unset XDG_DATA_HOME apart from an empty one, so TearDown restores
        // exactly the state it found.
        hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        savedXdg = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", home.toUtf8());
        qunsetenv("XDG_DATA_HOME");
        setProgramFolder(program);
    }
    void TearDown() override {
        // Write permission is given back first so QTemporaryDir can remove the folder after a
        // read-only case.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setProgramFolder({});
        qputenv("HOME", savedHome);
        if (hadXdg)
            qputenv("XDG_DATA_HOME", savedXdg);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    // Takes away write permission; root is not bound by it, so the case
    // cannot be shown in a root process.
    void makeProgramFolderReadOnly() {
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
        // Tries to write a file: if it opens despite the permissions, the process is not bound by
        // them and the case is skipped; the probe is removed so it never shows in
        // programFolderEntries().
        QFile probe(program + "probe");
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            GTEST_SKIP() << "permissions do not bind this user (root); run through "
                            "tests/install/as-user.sh";
        }
    }

    QStringList programFolderEntries() const {
        return QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// XDG_DATA_HOME is set to show it goes unused while the program folder is writable: neither it nor
// ~/.local gets created.
TEST_F(DataFolderTest, WritableProgramFolderKeepsEverything) {
    qputenv("XDG_DATA_HOME", (dir.path() + "/xdg").toUtf8());
    writeFile(dir.path() + "/xdg-package", "x");
    EXPECT_EQ(dataFolder(), program);
    EXPECT_EQ(configFilePath(), program + "config.ini");
    EXPECT_EQ(defsFolder(), program);
    saveLogRecord("x", "32", 0);
    EXPECT_EQ(readFile(program + "log.txt"), logRecord("x"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/xdg"));
    EXPECT_FALSE(QFileInfo::exists(home + "/.local"));
    // The probe that found the folder writable left nothing behind.
    EXPECT_EQ(programFolderEntries(), QStringList({"defs.qpk", "log.txt"}));
}

// A trailing slash gives the same folder as without it, and an empty or relative XDG_DATA_HOME
// falls back to the program's folder under ~/.local/share, like an unset one.
TEST_F(DataFolderTest, ReadOnlyProgramFolderWritesToTheUsersFolder) {
    const QString xdg = dir.path() + "/xdg data";
    const struct {
        const char* name;
        std::optional<QString> xdgDataHome;
        QString expected;
    } cases[] = {
        {"absolute XDG_DATA_HOME", xdg, xdg + "/quarvex/"},
        {"XDG_DATA_HOME with a trailing slash", xdg + "/", xdg + "/quarvex/"},
        {"no XDG_DATA_HOME", std::nullopt, home + "/.local/share/quarvex/"},
        {"empty XDG_DATA_HOME", QString(), home + "/.local/share/quarvex/"},
        {"relative XDG_DATA_HOME is ignored", QString("rel/data"), home + "/.local/share/quarvex/"},
    };
    makeProgramFolderReadOnly();
    if (IsSkipped())
        return;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both candidate folders are removed first, so each case shows its folder being created by
        // the calls below.
        QDir(xdg).removeRecursively();
        QDir(home + "/.local").removeRecursively();
        if (c.xdgDataHome)
            qputenv("XDG_DATA_HOME", c.xdgDataHome->toUtf8());
        else
            qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(userDataFolder(), c.expected);
        EXPECT_EQ(dataFolder(), c.expected);
        // Created on first need, for this user only.
        const QFileInfo created(c.expected);
        EXPECT_TRUE(created.isDir());
        // The mask 0077 covers the group and other permission bits; all zero means only the owner
        // has access.
        EXPECT_EQ((created.permissions() & 0x0077).toInt(), 0);
        EXPECT_EQ(configFilePath(), c.expected + "config.ini");
        // The shipped package is still read from the program folder; only the writes move.
        EXPECT_EQ(defsFolder(), program);
        // No folder named rel appears, so the relative value was never used as a path.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/rel"));
    }
    EXPECT_EQ(programFolderEntries(), QStringList({"defs.qpk"}));
}

TEST_F(DataFolderTest, ReadOnlyProgramFolderLogAndSettingsLandInTheUsersFolder) {
    qputenv("XDG_DATA_HOME", (dir.path() + "/xdg").toUtf8());
    makeProgramFolderReadOnly();
    if (IsSkipped())
        return;
    const QString user = dir.path() + "/xdg/quarvex/";
    saveLogRecord("分析记录", "32", 0);
    saveLogRecord("second", "32", 0);
    EXPECT_EQ(logFilePath(), user + "log.txt");
    EXPECT_EQ(readFile(user + "log.txt"), logRecord("分析记录") + logRecord("second"));
    writeProfileFlag("Config", "AutoAnalyze", false, configFilePath());
    EXPECT_EQ(readFile(user + "config.ini"), "[Config]\r\nAutoAnalyze=0\r\n");
    ClearLog();
    // After ClearLog the log file still exists but is empty; the "missing" fallback would show if
    // it had been removed.
    EXPECT_EQ(readFile(user + "log.txt", "missing"), QByteArray());
    EXPECT_EQ(programFolderEntries(), QStringList({"defs.qpk"}));
}

// A defs.qpk in the user's folder wins only when the program folder is read-only, and only when it
// is a regular file.
TEST_F(DataFolderTest, PackageInTheUsersFolderIsLoadedInPlaceOfTheShippedOne) {
    const QString xdg = dir.path() + "/xdg";
    qputenv("XDG_DATA_HOME", xdg.toUtf8());
    ASSERT_TRUE(QDir().mkpath(xdg + "/quarvex"));
    writeFile(xdg + "/quarvex/defs.qpk", "updated");
    // A writable program folder keeps its own package: the user's folder is not its data folder.
    EXPECT_EQ(defsFolder(), program);
    setProgramFolder(dir.path() + "/read-only/");
    program = dir.path() + "/read-only/";
    ASSERT_TRUE(QDir().mkpath(program));
    writeFile(program + "defs.qpk", "shipped");
    makeProgramFolderReadOnly();
    if (IsSkipped())
        return;
    EXPECT_EQ(defsFolder(), xdg + "/quarvex/");
    // A folder of that name is no package.
    ASSERT_TRUE(QFile::remove(xdg + "/quarvex/defs.qpk"));
    ASSERT_TRUE(QDir().mkdir(xdg + "/quarvex/defs.qpk"));
    EXPECT_EQ(defsFolder(), program);
}

// When the program folder cannot exist, dataFolder still names it rather than the user's folder,
// so the writes throw instead of landing elsewhere.
TEST_F(DataFolderTest, MissingProgramFolderKeepsTheWritesThereSoTheyFailVisibly) {
    // A folder below a regular file: nothing can be created there, even by root.
    writeFile(dir.path() + "/plain", "");
    setProgramFolder(dir.path() + "/plain");
    EXPECT_EQ(dataFolder(), dir.path() + "/plain/");
    EXPECT_THROW(saveLogRecord("x", "32", 0), LogFileError);
    EXPECT_THROW(writeProfileFlag("Config", "AutoAnalyze", false, configFilePath()),
                 ProfileWriteError);
    EXPECT_FALSE(QFileInfo::exists(home + "/.local"));
}

} // namespace
