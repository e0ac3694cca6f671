// The settings dialog and the live settings, with real config.ini files.
#include "settings/Config.h"
#include "app/About.h"
#include "app/Main.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "settings/RadioGroup.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ConfigTest : public ::testing::Test {
protected:
    // dir must be declared before ini: members are built in declaration order, and ini is made
    // from dir's path.
    QTemporaryDir dir;
    QString ini = dir.filePath("config.ini");
    MessageBoxRecorder recorder;
    // boxes refers into recorder, which is declared before it and so outlives it.
    const QList<RecordedBox>& boxes = recorder.boxes();

    void SetUp() override { setProgramFolder(dir.path()); }
    void TearDown() override {
        // MainFrm owns the About box, so AboutFrm is only reset and not deleted; all three globals
        // are cleared so the next test starts without windows.
        delete ConfigFrm;
        delete MainFrm; // owns the About box
        MainFrm = nullptr;
        ConfigFrm = nullptr;
        AboutFrm = nullptr;
        setProgramFolder({});
    }
    // The start order: the main window, then the settings dialog.
    void start() { createProgramWindows(); }
    void put(const QByteArray& bytes) { writeFile(ini, bytes); }
    QByteArray bytes() const { return readFile(ini, "<missing>"); }
    // Mirrors the eight settings held in the dialog's controls, in the order live() reads them;
    // comparison uses the defaulted ==.
    struct Live {
        bool autoAnalyze;
        QString outMax;
        bool analyzeMd5, showPts, autoSave;
        QString maxSize;
        int overSizeMethod;
        bool verChk;
        bool operator==(const Live&) const = default;
    };
    static Live live() {
        const TConfigFrm* c = ConfigFrm;
        return {c->CheckBox1->isChecked(),   c->Edit1->text(),          c->CheckBox4->isChecked(),
                c->CheckBox5->isChecked(),   c->CheckBox2->isChecked(), c->Edit2->text(),
                c->RadioGroup1->itemIndex(), c->CheckBox3->isChecked()};
    }
    void showDialog() {
        ConfigFrm->open();
        // Made active and awaited so the key events the tests send reach the dialog.
        QApplication::setActiveWindow(ConfigFrm);
        ASSERT_TRUE(QTest::qWaitForWindowActive(ConfigFrm));
    }
};

TEST_F(ConfigTest, NoConfigFileGivesTheDefaultsAndCreatesNothing) {
    start();
    // Defaults: AutoAnalyze on, OutMax 5, AnalyzeMD5 on, ShowPts off, AutoSave on, MaxSize 32,
    // method 0, VerCHK on.
    EXPECT_TRUE(live() == (Live{true, "5", true, false, true, "32", 0, true}));
    EXPECT_EQ(ConfigFrm->configPath(), ini);
    EXPECT_FALSE(QFile::exists(ini));
}

// Any flag number other than 0 reads as on (2, 0x1), and unreadable text keeps the default; the
// method is capped at 2 above, goes to -1 below and falls back to 0 for text; texts are taken as
// stored, and section and key names match in any case.
TEST_F(ConfigTest, StoredTextsReadIntoTheControls) {
    struct Case {
        const char* name;
        QByteArray file;
        Live expected;
    } cases[] = {
        {"flags",
         "[General]\r\nAutoAnalyze=2\r\nShowPts=0x1\r\nAnalyzeMD5=0\r\n[Log]\r\nAutoSave=0\r\n",
         {true, "5", false, true, false, "32", 0, true}},
        {"unreadable flags keep defaults",
         "[General]\r\nAutoAnalyze=yes\r\nShowPts=yes\r\n",
         {true, "5", true, false, true, "32", 0, true}},
        {"method above the range",
         "[Log]\r\nOverSizeMethod=7\r\n",
         {true, "5", true, false, true, "32", 2, true}},
        {"method below the range",
         "[Log]\r\nOverSizeMethod=-5\r\n",
         {true, "5", true, false, true, "32", -1, true}},
        {"method not a number",
         "[Log]\r\nOverSizeMethod=two\r\n",
         {true, "5", true, false, true, "32", 0, true}},
        {"texts as stored",
         "[General]\r\nOutMax=abc\r\n[Log]\r\nMaxSize=\r\n",
         {true, "abc", true, false, true, "", 0, true}},
        {"empty OutMax", "[general]\r\noutmax=\r\n", {true, "", true, false, true, "32", 0, true}},
        {"section VER", "[VER]\r\nVerCHK=0\r\n", {true, "5", true, false, true, "32", 0, false}},
        {"section ver", "[ver]\r\nverchk=0\r\n", {true, "5", true, false, true, "32", 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.file);
        ConfigFrm = new TConfigFrm;
        EXPECT_TRUE(live() == c.expected);
        // -1 means that no radio button is checked at all.
        if (c.expected.overSizeMethod == -1) {
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(ConfigFrm->RadioGroup1->item(i)->isChecked());
        }
        delete ConfigFrm;
        ConfigFrm = nullptr;
    }
}

// OK replaces a present key where it stands (OutMax), appends missing keys to their section, keeps
// other keys, comments and the section's own case ([ver]), and adds a missing [Log] at the end.
TEST_F(ConfigTest, OkRewritesAllEightKeysAndLeavesTheWindowKeys) {
    put("[General]\r\nOnTop=1\r\nOutMax=5\r\n[ver]\r\nCHKDate=x\r\n; note\r\n");
    start();
    // The bar is made visible so that its being hidden afterwards shows the saved settings were
    // applied to the main window.
    MainFrm->ProgressBar1->setVisible(true);
    showDialog();
    ConfigFrm->CheckBox4->setChecked(false);
    QTest::mouseClick(ConfigFrm->Button2, Qt::LeftButton);
    EXPECT_EQ(bytes(),
              QByteArray("[General]\r\nOnTop=1\r\nOutMax=5\r\nAutoAnalyze=1\r\nAnalyzeMD5=0\r\n"
                         "ShowPts=0\r\n"
                         "[ver]\r\nCHKDate=x\r\n; note\r\nVerCHK=1\r\n"
                         "[Log]\r\nAutoSave=1\r\nMaxSize=32\r\nOverSizeMethod=0\r\n"));
    EXPECT_FALSE(ConfigFrm->isVisible());
    EXPECT_FALSE(MainFrm->ProgressBar1->isVisibleTo(MainFrm)); // the view follows at once
    EXPECT_TRUE(boxes.empty());
}

// A stored -5 reads as no choice and is written back as -1; once a radio button is clicked, a
// second click on it keeps it checked.
TEST_F(ConfigTest, OkWritesMinusOneWhileNoChoiceIsMadeAndTheChoiceOnceMade) {
    put("[Log]\r\nOverSizeMethod=-5\r\n");
    start();
    ConfigFrm->Button2Click();
    EXPECT_TRUE(bytes().contains("OverSizeMethod=-1\r\n"));
    QTest::mouseClick(ConfigFrm->RadioGroup1->item(1), Qt::LeftButton);
    QTest::mouseClick(ConfigFrm->RadioGroup1->item(1), Qt::LeftButton); // no way back to none
    EXPECT_EQ(ConfigFrm->RadioGroup1->itemIndex(), 1);
    ConfigFrm->Button2Click();
    EXPECT_TRUE(bytes().contains("OverSizeMethod=1\r\n"));
}

TEST_F(ConfigTest, SavedValuesComeBackAtTheNextStart) {
    start();
    // Every value differs from its default, including an empty OutMax and an eleven-digit MaxSize,
    // so each one coming back proves it was stored.
    const Live changed{false, "", false, true, false, "99999999999", 2, false};
    ConfigFrm->CheckBox1->setChecked(changed.autoAnalyze);
    ConfigFrm->Edit1->setText(changed.outMax);
    ConfigFrm->CheckBox4->setChecked(changed.analyzeMd5);
    ConfigFrm->CheckBox5->setChecked(changed.showPts);
    ConfigFrm->CheckBox2->setChecked(changed.autoSave);
    ConfigFrm->Edit2->setText(changed.maxSize);
    ConfigFrm->RadioGroup1->setItemIndex(changed.overSizeMethod);
    ConfigFrm->CheckBox3->setChecked(changed.verChk);
    ConfigFrm->Button2Click();
    delete ConfigFrm;
    ConfigFrm = new TConfigFrm;
    EXPECT_TRUE(live() == changed);
}

// Cancel (round 0) and the close box (round 1) both hide the dialog without writing and without
// touching the main window, yet the edited values are still in the controls at the next opening.
TEST_F(ConfigTest, CancelAndCloseBoxKeepChangesLiveButUnsaved) {
    put("[General]\r\nShowPts=0\r\n");
    const QByteArray before = bytes();
    start();
    MainFrm->ProgressBar1->setVisible(true);
    for (int round = 0; round < 2; ++round) {
        showDialog();
        ConfigFrm->CheckBox4->setChecked(false);
        ConfigFrm->CheckBox5->setChecked(true);
        ConfigFrm->Edit1->setText("");
        if (round == 0)
            QTest::mouseClick(ConfigFrm->Button3, Qt::LeftButton);
        else
            ConfigFrm->close(); // the close box
        EXPECT_FALSE(ConfigFrm->isVisible());
        EXPECT_EQ(bytes(), before);
        EXPECT_TRUE(MainFrm->ProgressBar1->isVisibleTo(MainFrm));
        // Reopening shows the changed values, not the file's.
        showDialog();
        EXPECT_FALSE(ConfigFrm->CheckBox4->isChecked());
        EXPECT_TRUE(ConfigFrm->CheckBox5->isChecked());
        EXPECT_EQ(ConfigFrm->Edit1->text(), "");
        ConfigFrm->Button3Click();
    }
}

TEST_F(ConfigTest, RefusedWriteShowsTheErrorAndKeepsTheDialogOpen) {
    // A program folder below a regular file: nothing there can be written,
    // even by root.
    put("");
    // The program folder is the config file itself, so config.ini would be a path below a regular
    // file.
    setProgramFolder(ini);
    start();
    EXPECT_TRUE(live() == (Live{true, "5", true, false, true, "32", 0, true}));
    MainFrm->ProgressBar1->setVisible(true);
    showDialog();
    ConfigFrm->CheckBox4->setChecked(false);
    QTest::mouseClick(ConfigFrm->Button2, Qt::LeftButton);
    // Exactly one stop-icon box names the full path that failed; the dialog stays open with the
    // edits, and Cancel still closes it.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Unable to write to " + ini + "/config.ini");
    EXPECT_TRUE(boxes[0].flags & MB::ICONSTOP);
    EXPECT_TRUE(ConfigFrm->isVisible());
    EXPECT_TRUE(MainFrm->ProgressBar1->isVisibleTo(MainFrm));
    QTest::mouseClick(ConfigFrm->Button3, Qt::LeftButton);
    EXPECT_FALSE(ConfigFrm->isVisible());
    EXPECT_FALSE(ConfigFrm->CheckBox4->isChecked());
}

TEST_F(ConfigTest, ShowsCentredOverTheMainWindowOnTheLastPage) {
    start();
    EXPECT_EQ(ConfigFrm->size(), QSize(354, 286));
    EXPECT_EQ(ConfigFrm->minimumSize(), ConfigFrm->maximumSize());
    MainFrm->move(300, 200);
    MainFrm->show();
    // Each opening is centred within two pixels on the main window's current place, after it has
    // moved, and shows the page left open at the last close: page 0 first, then page 1.
    for (int round = 0; round < 2; ++round) {
        showDialog();
        const QPoint offset =
            ConfigFrm->frameGeometry().center() - MainFrm->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        EXPECT_EQ(ConfigFrm->PageControl1->currentIndex(), round);
        ConfigFrm->PageControl1->setCurrentIndex(1);
        ConfigFrm->Button3Click();
        MainFrm->move(40, 30);
    }
}

// Return, Enter and Esc on either button, an edit or a check box neither close the dialog nor
// write the file.
TEST_F(ConfigTest, EnterAndEscPressNeitherButton) {
    start();
    showDialog();
    for (QWidget* target :
         {static_cast<QWidget*>(ConfigFrm->Button2), static_cast<QWidget*>(ConfigFrm->Button3),
          static_cast<QWidget*>(ConfigFrm->Edit1), static_cast<QWidget*>(ConfigFrm->CheckBox1)}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    }
    EXPECT_TRUE(ConfigFrm->isVisible());
    EXPECT_FALSE(QFile::exists(ini));
    // Space on a focused button still presses it.
    ConfigFrm->Button3->setFocus();
    QTest::keyClick(ConfigFrm->Button3, Qt::Key_Space);
    EXPECT_FALSE(ConfigFrm->isVisible());
}

// Starting from "5", typing "a-1 x2." adds only 1 and 2, and the full-width digit and the Chinese
// character are dropped, giving 512.
TEST_F(ConfigTest, TypingLetsOnlyDigitsBackspaceTabAndEnterThrough) {
    start();
    showDialog();
    for (QLineEdit* edit : {ConfigFrm->Edit1, ConfigFrm->Edit2}) {
        ConfigFrm->PageControl1->setCurrentWidget(edit->parentWidget());
        edit->setText("5");
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, "a-1 x2.");
        for (const QString& typed : {QString::fromUtf8("９"), QString::fromUtf8("日")}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(edit->text(), "512");
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "51");
        QTest::keyClick(edit, Qt::Key_Home); // keys that type nothing still work
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(edit->text(), "1");
        edit->setText("12");
        edit->home(false);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QApplication::sendEvent(edit, &del); // Delete as X11 reports it
        EXPECT_EQ(edit->text(), "2");
        edit->setText("1");
        // Return passes the filter but changes no text.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), "1");
    }
}

// Ctrl+V, X, C and Z are swallowed in Edit1, so the text stays 57 and the clipboard keeps abc;
// pasting by menu or Shift+Insert is not filtered, and text pasted that way is saved as it stands.
TEST_F(ConfigTest, ControlKeysDoNothingWhilePasteByMenuOrShiftInsertWorks) {
    start();
    showDialog();
    QLineEdit* edit = ConfigFrm->Edit1;
    edit->setFocus();
    QApplication::clipboard()->setText("abc");
    edit->setText("5");
    edit->end(false);
    QTest::keyClicks(edit, "7");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "57");
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");

    // The same keys do paste and cut in a field without the rule.
    QLineEdit plain("57", ConfigFrm->TabSheet1);
    plain.show();
    plain.setFocus();
    plain.selectAll();
    QTest::keyClick(&plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain.text(), "abc");
    edit->setFocus();

    // The field's own context menu pastes.
    edit->clear();
    // createStandardContextMenu hands the menu's ownership to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == "edit-paste" || a->text().startsWith("&Paste"))
            paste = a;
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    EXPECT_EQ(edit->text(), "abc");
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "abcabc");

    QTest::mouseClick(ConfigFrm->Button2, Qt::LeftButton);
    EXPECT_TRUE(bytes().contains("OutMax=abcabc\r\n"));
}

TEST_F(ConfigTest, TabWalksTheControlsInTheirOrder) {
    start();
    showDialog();
    auto walk = [](QWidget* from, int steps) {
        QStringList seen;
        from->setFocus();
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            seen << (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
        }
        return seen;
    };
    // Object names are set so the walk reports readable names; the tab bar gets one as well.
    for (auto [name, w] : {std::pair<const char*, QWidget*>{"Button2", ConfigFrm->Button2},
                           {"Button3", ConfigFrm->Button3},
                           {"CheckBox1", ConfigFrm->CheckBox1},
                           {"Edit1", ConfigFrm->Edit1},
                           {"CheckBox3", ConfigFrm->CheckBox3},
                           {"CheckBox4", ConfigFrm->CheckBox4},
                           {"CheckBox5", ConfigFrm->CheckBox5},
                           {"CheckBox2", ConfigFrm->CheckBox2},
                           {"Edit2", ConfigFrm->Edit2},
                           {"RadioGroup1", ConfigFrm->RadioGroup1->item(0)}})
        w->setObjectName(name);
    ConfigFrm->PageControl1->tabBar()->setObjectName("PageControl1");
    // On page 0 Tab runs from Button2 through Button3, the tab bar and that page's controls back
    // to Button2; on page 1 the second page's controls take their place.
    EXPECT_EQ(walk(ConfigFrm->Button2, 8),
              QStringList({"Button3", "PageControl1", "CheckBox1", "Edit1", "CheckBox3",
                           "CheckBox4", "CheckBox5", "Button2"}));
    ConfigFrm->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(walk(ConfigFrm->Button2, 6), QStringList({"Button3", "PageControl1", "CheckBox2",
                                                        "Edit2", "RadioGroup1", "Button2"}));
}

} // namespace
