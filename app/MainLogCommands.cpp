// The File menu's two log commands of the main window.
#include "app/Main.h"
#include "identify/LogFile.h"
#include "platform/MessageBox.h"
#include "platform/Opener.h"

#include <QFile>

// Creates an empty log file if none exists, so the default handler has something to open. If it
// cannot be created, LogFileError is thrown with the error text and the path.
void TMainFrm::S1Click() {
    const QString path = logFilePath();
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw LogFileError(
                QStringLiteral("I/O error: %1 (%2)").arg(file.errorString(), path).toStdString());
        file.close();
    }
    openWithDefaultHandler(path);
}

void TMainFrm::C1Click() {
    ClearLog();
    showMessageBox(QStringLiteral("日志已清空！"), QStringLiteral("提示"), MB::SYSTEMMODAL);
}
