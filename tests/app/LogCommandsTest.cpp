// The log commands of the main window: SaveLog with the live settings, and
// the File menu's open and clear commands.
#include "app/About.h"
#include "app/Main.h"
#include "identify/LogFile.h"
#include "platform/Opener.h"
#include "platform/ProgramFolder.h"
#include "settings/Config.h"
#include "settings/RadioGroup.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LogFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // This member must stay declared after dir, because its initializer calls dir.filePath.
    QString log = dir.filePath("log.txt");
    // The recorder is built with IDNO. The ClearLogCommand test counts two boxes, so answering a
    // box does not stop the command.
    MessageBoxRecorder recorder{IDNO};
    QStringList opened;

    void SetUp() override {
        setProgramFolder(dir.path());
        setOpener([this](const QString& target) { opened << target; });
    }
    // Deleting MainFrm also deletes the two dialogs it owns, so the other two pointers are only
    // nulled.
    void TearDown() override {
        delete MainFrm; // owns the dialogs
        MainFrm = nullptr;
        ConfigFrm = nullptr;
        AboutFrm = nullptr;
        setOpener({});
        setProgramFolder({});
    }
    void start() { createProgramWindows(); }
    void put(const QByteArray& bytes) { writeFile(log, bytes); }
    // A missing file reads as the marker text, so "absent" can be told apart from "empty".
    QByteArray bytes() const { return readFile(log, "<missing>"); }
};

TEST_F(LogFileTest, SaveLogTakesThePanelAndTheLiveSettings) {
    start();
    // The 2048 bytes already in the log do not survive: with Edit2 at "2" and the second radio
    // item, the file afterwards holds only the new record.
    put(QByteArray(2048, 'L'));
    MainFrm->Memo1->setPlainText(QStringLiteral("第一行\n\n分析完成！"));
    ConfigFrm->Edit2->setText("2");
    ConfigFrm->RadioGroup1->setItemIndex(1);
    SaveLog(MainFrm->logPanelText());
    EXPECT_EQ(bytes(), logRecord(QStringLiteral("第一行\n\n分析完成！")));
    // SaveLog reads the dialog at call time, so an empty limit field throws LogLimitError.
    ConfigFrm->Edit2->setText("");
    EXPECT_THROW(SaveLog(MainFrm->logPanelText()), LogLimitError);
}

TEST_F(LogFileTest, ClearLogCommand) {
    start();
    MainFrm->C1Click(); // no log.txt yet
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_EQ(bytes(), QByteArray());
    put("old records");
    MainFrm->C1Click();
    EXPECT_EQ(bytes(), QByteArray());
    ASSERT_EQ(recorder.boxes().size(), 2);
    for (const RecordedBox& box : recorder.boxes()) {
        EXPECT_EQ(box.text, QStringLiteral("日志已清空！"));
        EXPECT_EQ(box.caption, QStringLiteral("提示"));
        EXPECT_EQ(box.flags, 0x1000u);
    }
    recorder.clear();
    // Pointing the program folder at the log file itself makes log.txt impossible to create. A
    // direct call throws LogFileError. Triggering the menu action instead shows the stop-icon
    // error box and no confirmation.
    setProgramFolder(log);
    EXPECT_THROW(MainFrm->C1Click(), LogFileError);
    EXPECT_TRUE(recorder.boxes().isEmpty());
    // From the menu the failure reaches the error box, and no confirmation.
    MainFrm->C1->trigger();
    ASSERT_EQ(recorder.boxes().size(), 1);
    EXPECT_TRUE(recorder.boxes()[0].text.startsWith("I/O error"));
    EXPECT_TRUE(recorder.boxes()[0].flags & MB::ICONSTOP);
}

TEST_F(LogFileTest, OpenLogCommand) {
    start();
    MainFrm->S1Click(); // no log.txt yet: created empty, then opened
    EXPECT_EQ(bytes(), QByteArray());
    EXPECT_EQ(opened, QStringList{log});
    // This writes one record directly, so the second open can be checked to leave existing
    // contents unchanged.
    saveLogRecord("x", "32", 0);
    EXPECT_EQ(bytes(), logRecord("x"));
    MainFrm->S1Click(); // an existing log is opened as it is
    EXPECT_EQ(bytes(), logRecord("x"));
    EXPECT_EQ(opened, QStringList({log, log}));
    EXPECT_TRUE(recorder.boxes().isEmpty());

    setProgramFolder(log);
    EXPECT_THROW(MainFrm->S1Click(), LogFileError);
    MainFrm->S1->trigger();
    // The failed open adds no target, so the list keeps its two earlier entries.
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(recorder.boxes().size(), 1);
    EXPECT_TRUE(recorder.boxes()[0].flags & MB::ICONSTOP);
}

} // namespace
