// The main window's side of the shell: files dropped on it, and the commands
// that register and remove the file-manager entry.
#include "app/Main.h"

#include "platform/ErrorBox.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "shell/FileManagerEntries.h"
#include "shell/untDrag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <memory>

void TMainFrm::dragEnterEvent(QDragEnterEvent* event) {
    if (DropHoldsOnlyLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainFrm::dragMoveEvent(QDragMoveEvent* event) {
    if (DropHoldsOnlyLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainFrm::dropEvent(QDropEvent* event) {
    if (!DropHoldsOnlyLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop is handled once the drag has ended: a message box of the
    // Analyze command must not hold the file manager that sent the files.
    auto drop = std::make_shared<QMimeData>();
    drop->setUrls(event->mimeData()->urls());
    QMetaObject::invokeMethod(
        this, [this, drop] { runGuarded([&] { WMDropFiles(drop.get()); }); }, Qt::QueuedConnection);
}

void TMainFrm::WMDropFiles(const QMimeData* drop) {
    // Several files at once are ignored as a whole.
    if (DropFileCount(drop) != 1)
        return;
    const QString path = DropFileName(drop, 1);
    if (nativeIsDirectory(path))
        return;
    // A missing file or an empty path is the Analyze command's to report.
    Edit1->setText(path);
    Button2Click();
}

void TMainFrm::N4Click() {
    registerFileManagerEntries(FileManagerFolders::fromEnvironment(), runningProgramPath());
    const QString done = QStringLiteral(
        "程序已关联右键菜单，你可以直接在需分析的文件上右键选择“使用 Quarvex 分析(&A)”！");
    showMessageBox(done, QStringLiteral("提示"), MB::SYSTEMMODAL);
}

void TMainFrm::C2Click() {
    removeFileManagerEntries(FileManagerFolders::fromEnvironment());
    showMessageBox(QStringLiteral("程序已取消关联右键菜单！"), QStringLiteral("提示"),
                   MB::SYSTEMMODAL);
}
