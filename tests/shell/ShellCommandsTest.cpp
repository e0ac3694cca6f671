// The Options menu's two commands on the real window, with the home folder
// pointed at one of the test's own.
#include "FileManagerRules.h"

#include "platform/NativePath.h"
#include "shell/FileManagerEntries.h"
#include "tests/app/AppFixture.h"

#include <QAction>

namespace {

class ShellCommandsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : kVariables)
            saved.append(qgetenv(name));
        home = dir.path() + QStringLiteral("/home");
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.path() + QStringLiteral("/xdg")));
        createWindows();
    }

    void TearDown() override {
        for (int i = 0; i < 4; ++i) {
            if (saved[i].isNull())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], saved[i]);
        }
        AppFixture::TearDown();
    }

    void expectOneBox(const QString& text) {
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, text);
        EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(boxes.boxes()[0].flags, unsigned(MB::SYSTEMMODAL));
        boxes.clear();
    }

    static constexpr const char* kVariables[4] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                  "XDG_CONFIG_DIRS"};
    QList<QByteArray> saved;
    QString home;
};

const QString kRegistered = QStringLiteral(
    "程序已关联右键菜单，你可以直接在需分析的文件上右键选择“使用 Quarvex 分析(&A)”！");
const QString kRemoved = QStringLiteral("程序已取消关联右键菜单！");

TEST_F(ShellCommandsTest, RegisterWritesTheEntriesForThisProgramAndRemoveDeletesThem) {
    const FileManagerFolders folders = FileManagerFolders::ofHome(home);
    MainFrm->N4->trigger();
    expectOneBox(kRegistered);

    // The entry starts the running program with the file.
    KeyFileGroups groups;
    QString why;
    ASSERT_TRUE(readKeyFile(readFile(desktopEntryPath(folders)), groups, why)) << why.toStdString();
    QList<QByteArray> args;
    ASSERT_TRUE(desktopExecArguments(
        groups[QStringLiteral("Desktop Entry")][QStringLiteral("Exec")], "FILE", args, why));
    EXPECT_EQ(args, (QList<QByteArray>{QFile::encodeName(QCoreApplication::applicationFilePath()),
                                       "FILE"}));
    for (const QString& f : {dolphinServiceMenuPath(folders), nautilusScriptPath(folders),
                             nemoActionPath(folders), thunarActionsPath(folders)})
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();

    MainFrm->N4->trigger();
    expectOneBox(kRegistered);

    MainFrm->C2->trigger();
    expectOneBox(kRemoved);
    for (const QString& f : {desktopEntryPath(folders), dolphinServiceMenuPath(folders),
                             nautilusScriptPath(folders), nemoActionPath(folders)})
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_FALSE(readFile(thunarActionsPath(folders)).contains(kThunarActionId));
}

TEST_F(ShellCommandsTest, BothMessagesComeWhateverTheWritingAchieved) {
    // Nothing registered: the removal message all the same.
    MainFrm->C2->trigger();
    expectOneBox(kRemoved);
    // A home folder that cannot be written: the confirmation all the same.
    writeFile(home, "a file where the home folder should be");
    MainFrm->N4->trigger();
    expectOneBox(kRegistered);
    EXPECT_FALSE(QFile::exists(desktopEntryPath(FileManagerFolders::ofHome(home))));
    MainFrm->C2->trigger();
    expectOneBox(kRemoved);
}

} // namespace
