// Details of the main window a user sees: the expanded log panel, the first
// show's message box, long type names and the open dialog's filter.
#include "AppFixture.h"

#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// Same fixture pattern as the main-window tests. TearDown drops the message-box answerer so a
// lambda capturing test locals by reference is never called after its test.
class WindowDetailsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The same options as the main-window tests except ShowPts, which is left out.
        writeConfig("[General]\r\nAnalyzeMD5=1\r\n[Log]\r\nAutoSave=0\r\n[Ver]\r\nVerCHK=0\r\n");
        createWindows();
    }
    void TearDown() override {
        setMessageBoxAnswerer({});
        AppFixture::TearDown();
    }
};

} // namespace

// Expanding keeps the log's top-left corner and width and grows it downward. Collapsing restores
// the exact rectangle it had before.
TEST_F(WindowDetailsTest, ExpandedLogPanelReachesTheBottomOfThePanel) {
    MainFrm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainFrm));
    const QRect collapsed = MainFrm->Memo1->geometry();
    QTest::mouseClick(MainFrm->SpeedButton1, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QRect memo = MainFrm->Memo1->geometry();
    EXPECT_EQ(memo.topLeft(), collapsed.topLeft());
    EXPECT_EQ(memo.width(), collapsed.width());
    // The same small margin below it as above it, no strip of bare panel.
    EXPECT_EQ(MainFrm->Panel1->height() - (memo.bottom() + 1), 6);
    QTest::mouseClick(MainFrm->SpeedButton1, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(MainFrm->Memo1->geometry(), collapsed);
}

// With CommandLinePath set to a missing file before the first show, the not-found box must appear
// only after the window is exposed, and only once.
TEST_F(WindowDetailsTest, FirstShowBoxComesOnceTheWindowIsOnScreen) {
    struct Seen {
        QString text;
        bool windowOnScreen;
    };
    QList<Seen> seen;
    setMessageBoxAnswerer([&](const QString& text, const QString&, unsigned) {
        const QWindow* handle = MainFrm->windowHandle();
        // The handle is null until the native window exists. The answer also records whether the
        // window was exposed at the moment the box was asked for.
        seen.append({text, handle && handle->isExposed()});
        return IDOK;
    });
    MainFrm->CommandLinePath = folder + QStringLiteral("typo.png");
    MainFrm->show();
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen[0].text, QStringLiteral("找不到此文件！"));
    EXPECT_TRUE(seen[0].windowOnScreen);
    EXPECT_EQ(MainFrm->Edit1->text(), MainFrm->CommandLinePath);
    QTest::qWait(50);
    // After 50 more milliseconds no second box may have been requested.
    EXPECT_EQ(seen.size(), 1); // the first show's steps run once
}

TEST_F(WindowDetailsTest, EveryResultCellShowsItsWholeTextAsATip) {
    const QString png = folder + QStringLiteral("p.png");
    // The file holds the 16 given bytes followed by 64 zero bytes.
    writeFile(png, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(64, '\0'));
    analyze(png);
    ResultTable* table = MainFrm->cxTreeList1;
    ASSERT_GT(table->rowCount(), 0);
    // Every cell of every result row must carry its full text as a tooltip, so a value cut short
    // by a narrow column can still be read.
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < ResultTable::ColumnCount; ++column) {
            const QTableWidgetItem* item = table->table()->item(row, column);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->toolTip(), item->text());
        }
}

TEST_F(WindowDetailsTest, OpenDialogFilterReadsAsWrittenAndLetsEveryFileThrough) {
    QString label;
    QStringList patterns;
    QTimer poll;
    // Button1Click blocks while the dialog is modal, so this 20 ms poll finds it as the active
    // modal widget. It reads its filter label and the model's name patterns, then rejects it so
    // the call returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // A child combo with this object name exists only in Qt's widget-based dialog. If no combo
        // is found, label stays empty and the check below fails.
        if (const auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            label = combo->currentText();
        if (const auto* model = dialog->findChild<QFileSystemModel*>())
            patterns = model->nameFilters();
        dialog->reject();
    });
    poll.start(20);
    MainFrm->Edit1->setText(QStringLiteral("kept"));
    MainFrm->Button1Click();
    poll.stop();
    EXPECT_EQ(label, QStringLiteral("所有文件(*.*)"));
    EXPECT_EQ(patterns, QStringList{QStringLiteral("*")}); // names without a dot too
    // Rejecting the dialog leaves the previously typed path untouched.
    EXPECT_EQ(MainFrm->Edit1->text(), QStringLiteral("kept"));
}
