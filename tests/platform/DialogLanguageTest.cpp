// The standard dialogs speak the interface's language once Qt's catalogue is
// installed: message box buttons and the open dialog's labels and buttons.
#include "platform/DialogLanguage.h"
#include "platform/MessageBox.h"
#include "platform/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Buttons with empty texts are skipped, so the lists hold visible captions only.
QStringList buttonTexts(QWidget* w) {
    QStringList texts;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            texts << b->text();
    return texts;
}

QStringList labelTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts;
}

// The buttons of the box that showMessageBox opens, read while it shows.
QStringList shownBoxButtons(unsigned flags) {
    QStringList seen;
    // Queued with zero delay, this runs while showMessageBox is still waiting, reads the visible
    // box's buttons and rejects it so the call returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seen = buttonTexts(box);
                box->reject();
                box->close();
            }
    });
    showMessageBox(QStringLiteral("文本"), QStringLiteral("提示"), flags);
    return seen;
}

TEST(DialogLanguageTest, StandardButtonsAndTheOpenDialogAreChinese) {
    installWidgetMessageBox();
    // Before the catalogue is installed the box shows the untranslated text.
    EXPECT_EQ(shownBoxButtons(MB::OK), QStringList({"OK"}));

    ASSERT_TRUE(installChineseDialogTexts())
        << "qtbase_zh_CN.qm is missing (Debian package qt6-translations-l10n)";
    EXPECT_EQ(shownBoxButtons(MB::OK), QStringList({"确定"}));
    QStringList yesNo = shownBoxButtons(MB::YESNO | MB::ICONQUESTION);
    // Sorted so the check does not depend on the order in which the buttons are found.
    yesNo.sort();
    EXPECT_EQ(yesNo, QStringList({"否(&N)", "是(&Y)"}));

    QFileDialog dialog(nullptr, QString(), QDir::tempPath(), QStringLiteral("所有文件 (*)"));
    // Qt's own dialog is forced so its labels and buttons exist as widgets to inspect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.show();
    const QStringList labels = labelTexts(&dialog);
    const QStringList buttons = buttonTexts(&dialog);
    EXPECT_TRUE(labels.contains("查找范围："));
    EXPECT_TRUE(labels.contains("文件名称(&N)："));
    EXPECT_TRUE(labels.contains("文件类型："));
    EXPECT_TRUE(buttons.contains("打开(&O)"));
    EXPECT_TRUE(buttons.contains("取消"));
    // No English label or button text may remain anywhere in the dialog.
    for (const QString& text : labels + buttons)
        EXPECT_FALSE(text.contains(QRegularExpression("Look in|File name|Open|Cancel")))
            << text.toStdString();
    dialog.close();
}

} // namespace
