#pragma once
// The file-open dialog of the Open command. Tests answer it instead of a
// person: an empty text means the user cancelled.
#include <QString>
#include <functional>

class QWidget;

// Returns the chosen file's full path, or an empty text when cancelled.
// filter is the label of the dialog's one filter, which lets every file through.
QString askOpenFileName(QWidget* parent, const QString& filter);

void setOpenFileAnswerer(std::function<QString()> answerer);
