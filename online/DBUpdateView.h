#pragma once
// What the definitions update job reports to; the update dialog implements it.
#include <QString>

class DBUpdateView {
public:
    virtual ~DBUpdateView() = default;
    // The dialog's "检测并更新" button, off while a job runs.
    virtual void setCheckButtonEnabled(bool enabled) = 0;
    // The status line.
    virtual void setStatusText(const QString& text) = 0;
    // A response body starts: its declared length, or 0 when none is declared.
    virtual void IdHTTP1WorkBegin(qint64 workCountMax) = 0;
    // Body bytes received since the body started.
    virtual void IdHTTP1Work(qint64 workCount) = 0;
    // Reloads the definitions package and refreshes the main window's count.
    virtual void reloadDefinitions() = 0;
    // Shows the loaded count in the dialog.
    virtual void showDefsNum() = 0;
};
