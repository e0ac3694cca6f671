// The main window's frame, menus, commands and the About box.
#include "AppFixture.h"

#include "platform/OpenFileDialog.h"
#include "settings/GlobalPara.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Fixture for the main-window tests: each test starts from freshly written config text and newly
// created windows.
class MainWindowTest : public AppFixture {
protected:
    // If the base setup failed fatally, this returns before any config is written or any window is
    // built. The config is written before createWindows, so the windows are created with these
    // options.
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        // CRLF-separated ini text with no OnTop key, which is why N6 starts unchecked in
        // MenusAndPopupCaptions.
        writeConfig("[General]\r\nAnalyzeMD5=1\r\nShowPts=1\r\n[Log]\r\nAutoSave=0\r\n[Ver]"
                    "\r\nVerCHK=0\r\n");
        createWindows();
    }
    void TearDown() override {
        // Clears any answerer a test installed. The lambdas used below capture test locals by
        // reference, so they must not be called once the test has ended.
        setOpenFileAnswerer({});
        AppFixture::TearDown();
    }

    // Puts the window at a fixed screen spot and waits until it is exposed, so the geometry, focus
    // and mapToGlobal checks see on-screen values. A failed ASSERT here returns only from this
    // helper, not from the calling test.
    void showWindow() {
        MainFrm->move(100, 280);
        MainFrm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainFrm));
    }

    // Flattens a menu into its captions, with "-" standing for each separator, so a whole menu
    // compares against one QStringList. For example, an item, a separator and another item give
    // {"A", "-", "B"}.
    QStringList captions(const QMenu* menu) const {
        QStringList out;
        for (const QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
};

} // namespace

TEST_F(MainWindowTest, FrameControlsAndTheirPlaces) {
    showWindow();
    EXPECT_EQ(MainFrm->windowTitle(), QStringLiteral("Quarvex v2.1"));
    EXPECT_EQ(MainFrm->width(), 454);
    // 252 is the frame below the menu bar: the 232-high Panel1 checked below plus the 20-high
    // status bar (232 + 20 = 252).
    EXPECT_EQ(MainFrm->height() - MainFrm->menuBar()->height(), 252); // the client area
    EXPECT_EQ(MainFrm->minimumSize(), MainFrm->maximumSize());        // fixed size
    EXPECT_FALSE(MainFrm->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(MainFrm->Panel1->geometry().size(), QSize(454, 232));

    // Expected rectangles are parent-relative, as QWidget::geometry is, so Image1 and cxTreeList1
    // start at 0 inside Panel2. Memo1's y of 232 equals Panel1's height, which puts the log just
    // past the panel's bottom edge until the window is expanded.
    struct Place {
        QWidget* w;
        QRect rect;
    } places[] = {
        {MainFrm->Edit1, {15, 9, 257, 20}},    {MainFrm->Button1, {279, 4, 75, 25}},
        {MainFrm->Button2, {365, 4, 75, 25}},  {MainFrm->Panel2, {15, 33, 425, 193}},
        {MainFrm->Image1, {0, 0, 425, 32}},    {MainFrm->cxTreeList1, {0, 32, 425, 161}},
        {MainFrm->Memo1, {15, 232, 425, 177}},
    };
    // The class name in the failure message tells which entry of places did not match.
    for (const Place& p : places)
        EXPECT_EQ(p.w->geometry(), p.rect) << p.w->metaObject()->className();
    EXPECT_EQ(MainFrm->Button1->text(), QStringLiteral("打开文件"));
    EXPECT_EQ(MainFrm->Button2->text(), QStringLiteral("分析"));
    EXPECT_EQ(MainFrm->Image1->pixmap().size(), QSize(425, 32));
    EXPECT_TRUE(MainFrm->Edit1->text().isEmpty());

    // The log starts with exactly two lines: a version line and the real-time information banner.
    const QStringList memo = MainFrm->Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(memo.size(), 2);
    EXPECT_TRUE(memo[0].contains(QLatin1String("V2.0")));
    EXPECT_EQ(memo[1], QStringLiteral("********************文件分析实时信息********************"));

    // Status bar: the count panel and the three hosting panels.
    EXPECT_EQ(MainFrm->dxStatusBar1->height(), 20);
    // The count panel embeds DefsNum, and requiring it to be positive shows the definitions were
    // loaded when the windows were created.
    EXPECT_EQ(MainFrm->StatusPanel0->width(), 160);
    EXPECT_EQ(MainFrm->StatusPanel0->text(),
              QStringLiteral("数据库：") + DefsNum + QStringLiteral("个文件类型"));
    EXPECT_GT(DefsNum.toInt(), 0);
    // The progress bar and both speed buttons sit inside host panels of fixed width (180, 50 and
    // 50). The bar itself is 150x17, smaller than its host.
    EXPECT_EQ(MainFrm->ProgressBar1->parentWidget()->width(), 180);
    EXPECT_EQ(MainFrm->ProgressBar1->size(), QSize(150, 17));
    EXPECT_EQ(MainFrm->ProgressBar1->maximum(), 100);
    EXPECT_EQ(MainFrm->SpeedButton2->parentWidget()->width(), 50);
    EXPECT_EQ(MainFrm->SpeedButton1->parentWidget()->width(), 50);
    EXPECT_EQ(MainFrm->SpeedButton2->size(), QSize(48, 14));
    EXPECT_EQ(MainFrm->SpeedButton2->text(), QStringLiteral("Fn"));
    EXPECT_EQ(MainFrm->SpeedButton1->text(), QStringLiteral("▽"));
    // The status bar panels run left to right: count, progress host, Fn host, then expand host.
    EXPECT_LT(MainFrm->StatusPanel0->x(), MainFrm->ProgressBar1->parentWidget()->x());
    EXPECT_LT(MainFrm->ProgressBar1->parentWidget()->x(),
              MainFrm->SpeedButton2->parentWidget()->x());
    EXPECT_LT(MainFrm->SpeedButton2->parentWidget()->x(),
              MainFrm->SpeedButton1->parentWidget()->x());
}

// After activation the focus starts on Button1. Each Tab press then moves it to the next entry of
// order, ending on the result table's inner view rather than the ResultTable wrapper.
TEST_F(MainWindowTest, FirstFocusAndKeyboardOrder) {
    showWindow();
    QApplication::setActiveWindow(MainFrm);
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainFrm));
    EXPECT_EQ(QApplication::focusWidget(), MainFrm->Button1);
    const QWidget* order[] = {MainFrm->Edit1, MainFrm->Button2, MainFrm->Memo1,
                              MainFrm->cxTreeList1->table()};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    // Neither command button takes a default or auto-default role.
    EXPECT_FALSE(MainFrm->Button1->isDefault() || MainFrm->Button1->autoDefault());
    EXPECT_FALSE(MainFrm->Button2->isDefault() || MainFrm->Button2->autoDefault());
}

// The window is never shown here: the menu actions exist as soon as the windows are created.
TEST_F(MainWindowTest, MenusAndPopupCaptions) {
    const QList<QAction*> top = MainFrm->menuBar()->actions();
    QStringList titles;
    for (const QAction* a : top)
        titles << a->text();
    // The & in each caption marks its keyboard mnemonic.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("选项(&O)"),
                                   QStringLiteral("更新(&U)"), QStringLiteral("关于(&A)")}));
    EXPECT_EQ(captions(MainFrm->F1),
              (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("日志(&L)"),
                           QStringLiteral("清空日志(&C)"), QStringLiteral("-"),
                           QStringLiteral("退出(&X)")}));
    EXPECT_EQ(
        captions(MainFrm->O2),
        (QStringList{QStringLiteral("注册文件右键关联(&R)"), QStringLiteral("取消文件右键关联(&C)"),
                     QStringLiteral("-"), QStringLiteral("设置(&S)")}));
    EXPECT_EQ(captions(MainFrm->N10), (QStringList{QStringLiteral("更新数据库(&U)"),
                                                   QStringLiteral("版本验证与检测(&C)")}));
    EXPECT_EQ(captions(MainFrm->A1),
              (QStringList{QStringLiteral("简介与说明(&R)"), QStringLiteral("开发日志(&N)"),
                           QStringLiteral("-"), QStringLiteral("关于(&A)")}));
    EXPECT_EQ(captions(MainFrm->PopupMenu1),
              (QStringList{QStringLiteral("复制MD5码(&M)"), QStringLiteral("在最前端显示(&T)")}));
    // The copy-digest item starts disabled because no digest exists yet. The on-top item is
    // checkable and starts off.
    EXPECT_FALSE(MainFrm->MD5M1->isEnabled());
    EXPECT_TRUE(MainFrm->N6->isCheckable());
    EXPECT_FALSE(MainFrm->N6->isChecked());
}

// Indexes in the loop are logical columns. visual holds where each one appears, so extension
// (logical 1) is shown third and file type (logical 2) second.
TEST_F(MainWindowTest, ResultTableCaptionsOrderAndProportionalWidths) {
    showWindow();
    const ResultTable* t = MainFrm->cxTreeList1;
    const char* caption[] = {"可能性", "扩展名", "文件类型", "匹配数"};
    const int visual[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->columnCaption(i), QString::fromUtf8(caption[i]));
        EXPECT_EQ(t->visualPosition(i), visual[i]);
    }
    // With no analysis run yet, the band caption is the digest prefix alone.
    EXPECT_EQ(t->bandCaption(), QStringLiteral("文件的MD5值："));
    EXPECT_EQ(t->band()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(t->table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->table()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(t->table()->showGrid());
    // The columns fill the width in proportion 66 : 222 : 66 : 69.
    const int width = t->table()->viewport()->width();
    // The four widths must add up to exactly the viewport width, so any rounding remainder has to
    // be absorbed by some column. The file-type to likelihood ratio is then held within 0.1 of
    // 222/66 ≈ 3.36.
    int sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += t->columnWidth(i);
    EXPECT_EQ(sum, width);
    EXPECT_NEAR(double(t->columnWidth(ResultTable::FileType)) /
                    t->columnWidth(ResultTable::Likelihood),
                222.0 / 66, 0.1);
}

// The two config check boxes take effect once ApplyViewOptions is called. Clearing both hides the
// band, the progress bar and the points column. Setting both again shows all three.
TEST_F(MainWindowTest, ViewOptionsHideBandBarAndPointsColumn) {
    showWindow();
    ResultTable* t = MainFrm->cxTreeList1;
    EXPECT_TRUE(t->isBandVisible());
    EXPECT_FALSE(MainFrm->ProgressBar1->isHidden());
    EXPECT_TRUE(t->isColumnVisible(ResultTable::Points));

    ConfigFrm->CheckBox4->setChecked(false);
    ConfigFrm->CheckBox5->setChecked(false);
    MainFrm->ApplyViewOptions();
    EXPECT_FALSE(t->isBandVisible());
    EXPECT_TRUE(MainFrm->ProgressBar1->isHidden());
    EXPECT_EQ(MainFrm->ProgressBar1->parentWidget()->width(), 180); // the panel keeps its width
    EXPECT_FALSE(t->isColumnVisible(ResultTable::Points));
    // Lets the table lay out again before its widths are read, so the three visible columns alone
    // fill the viewport.
    QCoreApplication::processEvents();
    const int width = t->table()->viewport()->width();
    EXPECT_EQ(t->columnWidth(0) + t->columnWidth(1) + t->columnWidth(2), width);

    ConfigFrm->CheckBox4->setChecked(true);
    ConfigFrm->CheckBox5->setChecked(true);
    MainFrm->ApplyViewOptions();
    EXPECT_TRUE(t->isBandVisible());
    EXPECT_FALSE(MainFrm->ProgressBar1->isHidden());
    EXPECT_TRUE(t->isColumnVisible(ResultTable::Points));
}

// Runs the open command three ways: a cancelled dialog, then a chosen file with automatic analysis
// off, then with it on.
TEST_F(MainWindowTest, OpenCommandCancelledAndAccepted) {
    showWindow();
    const QString file = folder + QStringLiteral("chosen.zip");
    // A 22-byte file: the four given bytes followed by 18 zero bytes.
    writeFile(file, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    MainFrm->Edit1->setText(QStringLiteral("typed"));
    const QString memoBefore = MainFrm->Memo1->toPlainText();

    // An empty answer stands for a cancelled dialog. The typed text and the log must both stay as
    // they were.
    setOpenFileAnswerer([] { return QString(); });
    MainFrm->Button1Click();
    EXPECT_EQ(MainFrm->Edit1->text(), QStringLiteral("typed"));
    EXPECT_EQ(MainFrm->Memo1->toPlainText(), memoBefore);

    // AutoAnalyze off: the path waits for the Analyze button.
    ConfigFrm->CheckBox1->setChecked(false);
    setOpenFileAnswerer([&] { return file; });
    // The O1 menu action takes the same path as Button1.
    MainFrm->O1->trigger();
    EXPECT_EQ(MainFrm->Edit1->text(), file);
    // With automatic analysis off, choosing a file resets the log to the single placeholder line
    // and starts no analysis thread. The 50 ms wait shows nothing starts later either.
    EXPECT_EQ(MainFrm->Memo1->toPlainText(), QStringLiteral("文件分析日志。。。"));
    EXPECT_EQ(TAnalyzeThd::activeCount(), 0);
    QTest::qWait(50);
    EXPECT_EQ(MainFrm->Memo1->toPlainText(), QStringLiteral("文件分析日志。。。"));

    // AutoAnalyze on: the chosen file is analysed at once.
    ConfigFrm->CheckBox1->setChecked(true);
    // A real click with CheckBox1 on. waitFor polls until the analysis threads have finished,
    // after which the log must name the file and end with the completion text.
    QTest::mouseClick(MainFrm->Button1, Qt::LeftButton);
    ASSERT_TRUE(waitFor([] { return TAnalyzeThd::activeCount() == 0; }));
    EXPECT_TRUE(MainFrm->Memo1->toPlainText().contains(QStringLiteral("正在加载目标文件“") + file));
    EXPECT_TRUE(MainFrm->Memo1->toPlainText().endsWith(QStringLiteral("分析完成！")));
    EXPECT_GT(MainFrm->cxTreeList1->rowCount(), 0);
}

TEST_F(MainWindowTest, ExpandAndCollapseRestoreTheCreatedHeight) {
    showWindow();
    // NormalHeight holds the height the window was created with. Two rounds show that collapsing
    // returns to it every time, not only the first.
    const int created = MainFrm->NormalHeight;
    EXPECT_EQ(MainFrm->height(), created);
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(MainFrm->SpeedButton1, Qt::LeftButton);
        // Expanding sets the height to 485 and flips the arrow caption from ▽ to △.
        EXPECT_EQ(MainFrm->height(), 485);
        EXPECT_EQ(MainFrm->SpeedButton1->text(), QStringLiteral("△"));
        QCoreApplication::processEvents();
        // The log panel is now inside the window, above the status bar.
        EXPECT_GE(MainFrm->Panel1->height(), MainFrm->Memo1->geometry().bottom());
        QTest::mouseClick(MainFrm->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(MainFrm->height(), created);
        EXPECT_EQ(MainFrm->SpeedButton1->text(), QStringLiteral("▽"));
    }
}

TEST_F(MainWindowTest, FnPopupOpensUpwardOnLeftReleaseOnly) {
    showWindow();
    // Right and middle clicks must leave the popup closed. Only the left button, released at
    // (10,5), opens it.
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(MainFrm->SpeedButton2, b, Qt::NoModifier, QPoint(10, 5));
        EXPECT_FALSE(MainFrm->PopupMenu1->isVisible());
    }
    QTest::mouseClick(MainFrm->SpeedButton2, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    ASSERT_TRUE(MainFrm->PopupMenu1->isVisible());
    const QPoint buttonTopLeft = MainFrm->SpeedButton2->mapToGlobal(QPoint(0, 0));
    const QRect menu = MainFrm->PopupMenu1->geometry();
    EXPECT_EQ(menu.left(), buttonTopLeft.x());
    // QRect::bottom is top + height - 1, so bottom() + 1 equal to the button's top means the popup
    // sits flush above the button.
    EXPECT_EQ(menu.bottom() + 1, buttonTopLeft.y());
    // Closing the popup keeps it from staying open into teardown.
    MainFrm->PopupMenu1->close();
}

TEST_F(MainWindowTest, CopyDigestEnabledOnlyOnceADigestExists) {
    showWindow();
    const QString file = folder + QStringLiteral("data.bin");
    const QByteArray bytes(100000, 'q');
    writeFile(file, bytes);
    EXPECT_FALSE(MainFrm->MD5M1->isEnabled());
    MainFrm->Edit1->setText(file);
    // The digest runs in the background, so the copy item is still disabled right after the
    // command returns. waitFor polls until the item becomes enabled.
    MainFrm->Button2Click();
    EXPECT_FALSE(MainFrm->MD5M1->isEnabled());
    // The reference digest is Qt's MD5 in lowercase hex, the form the caption must show after the
    // prefix.
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    ASSERT_TRUE(waitFor([] { return MainFrm->MD5M1->isEnabled(); }));
    EXPECT_EQ(MainFrm->cxTreeList1->bandCaption(), QStringLiteral("文件的MD5值：") + hex);
    // The next analysis takes the item away again until its own digest is done.
    MainFrm->Button2Click();
    EXPECT_FALSE(MainFrm->MD5M1->isEnabled());
    EXPECT_EQ(MainFrm->cxTreeList1->bandCaption(), QStringLiteral("文件的MD5值：正在计算..."));
    ASSERT_TRUE(waitFor([] { return MainFrm->MD5M1->isEnabled(); }));
}

TEST_F(MainWindowTest, OnTopIsWrittenAtOnceAndSurvivesARestart) {
    showWindow();
    EXPECT_FALSE(MainFrm->windowFlags() & Qt::WindowStaysOnTopHint);
    // Toggling sets the stay-on-top flag. Changing window flags hides a Qt widget, which is why
    // visibility is checked. OnTop=1 must already be in config.ini.
    MainFrm->N6Click();
    EXPECT_TRUE(MainFrm->N6->isChecked());
    EXPECT_TRUE(MainFrm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(MainFrm->isVisible());
    EXPECT_TRUE(readFile(folder + QStringLiteral("config.ini")).contains("OnTop=1"));

    destroyWindows();
    // Rebuilding the windows shows the on-top setting is read back from config.ini at creation.
    createWindows();
    EXPECT_TRUE(MainFrm->N6->isChecked());
    EXPECT_TRUE(MainFrm->windowFlags() & Qt::WindowStaysOnTopHint);

    // Triggering the action toggles the setting off again and writes OnTop=0.
    MainFrm->N6->trigger(); // as chosen from the popup
    EXPECT_FALSE(MainFrm->N6->isChecked());
    EXPECT_FALSE(MainFrm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(readFile(folder + QStringLiteral("config.ini")).contains("OnTop=0"));
}

TEST_F(MainWindowTest, FailedOnTopWriteReachesTheErrorBox) {
    // A folder where config.ini should be: every write to it fails.
    destroyWindows();
    // Replaces config.ini with a folder of the same name so opening it for writing fails. The
    // windows are rebuilt afterwards because they were created before the swap.
    QFile::remove(folder + QStringLiteral("config.ini"));
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("config.ini")));
    createWindows();
    MainFrm->N6->trigger();
    // The recorder must hold exactly one box, naming the unwritable path and carrying the stop
    // icon.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Unable to write to ") + folder + QStringLiteral("config.ini"));
    EXPECT_EQ(boxes.boxes()[0].flags, unsigned(MB::ICONSTOP));
    EXPECT_TRUE(MainFrm->N6->isChecked()); // applied for this run all the same
}

TEST_F(MainWindowTest, DocumentsAndLinksGoToTheOpenerWithoutMessages) {
    showWindow();
    // Each document and link command hands its target to the recorded opener in order: two text
    // files from the program folder, the image's http link, and then the About box's two labels.
    MainFrm->R1->trigger();
    MainFrm->N5->trigger();
    QTest::mouseClick(MainFrm->Image1, Qt::LeftButton);
    // A2 shows the About box modally, so trigger blocks. This single-shot runs inside the box's
    // event loop, clicks both labels, and then OK closes the box so trigger returns.
    QTimer::singleShot(0, AboutFrm, [] {
        QTest::mouseClick(AboutFrm->Label7, Qt::LeftButton);
        QTest::mouseClick(AboutFrm->Label8, Qt::LeftButton);
        QTest::mouseClick(AboutFrm->Button1, Qt::LeftButton);
    });
    MainFrm->A2->trigger(); // modal; returns when OK closes it
    EXPECT_FALSE(AboutFrm->isVisible());
    ASSERT_EQ(opened.size(), 5);
    // Neither document exists in this folder: still no message of our own.
    EXPECT_EQ(opened[0], folder + QStringLiteral("简介与说明.txt"));
    EXPECT_EQ(opened[1], folder + QStringLiteral("开发日志.txt"));
    EXPECT_TRUE(opened[2].startsWith(QLatin1String("http://")));
    // Each label's text is the target passed to the opener.
    EXPECT_EQ(opened[3], AboutFrm->Label7->text());
    EXPECT_EQ(opened[4], AboutFrm->Label8->text());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MainWindowTest, AboutBoxLayout) {
    // The About box is checked without being shown: its title, fixed size and control positions
    // are set when it is created.
    EXPECT_EQ(AboutFrm->windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(AboutFrm->size(), QSize(370, 290));
    EXPECT_EQ(AboutFrm->minimumSize(), AboutFrm->maximumSize());
    EXPECT_EQ(AboutFrm->GroupBox1->title(), QStringLiteral("版权信息"));
    EXPECT_EQ(AboutFrm->GroupBox1->geometry(), QRect(8, 8, 353, 273));
    EXPECT_EQ(AboutFrm->Label1->text(), QStringLiteral("Quarvex v2.0"));
    EXPECT_EQ(AboutFrm->Label3->text(), QStringLiteral("作者博客："));
    EXPECT_EQ(AboutFrm->Label4->text(), QStringLiteral("发布网址："));
    EXPECT_EQ(AboutFrm->Label7->pos(), QPoint(88, 128));
    EXPECT_EQ(AboutFrm->Label8->pos(), QPoint(88, 144));
    EXPECT_EQ(AboutFrm->Button1->text(), QStringLiteral("确定"));
    EXPECT_EQ(AboutFrm->Button1->geometry(), QRect(136, 224, 75, 25));
    EXPECT_TRUE(AboutFrm->Label2->wordWrap());
}

TEST_F(MainWindowTest, SettingsCommandShowsTheDialogModallyAndExitCloses) {
    showWindow();
    bool wasModal = false;
    // S2 opens the settings dialog modally, so this queued probe runs inside its event loop. It
    // records whether the dialog was visible and modal, then rejects it so trigger can return.
    QTimer::singleShot(0, ConfigFrm, [&] {
        wasModal = ConfigFrm->isVisible() && ConfigFrm->isModal();
        ConfigFrm->reject();
    });
    MainFrm->S2->trigger();
    EXPECT_TRUE(wasModal);
    // N2, the exit item, then closes the main window.
    MainFrm->N2->trigger();
    EXPECT_FALSE(MainFrm->isVisible());
}
