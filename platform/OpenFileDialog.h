#pragma once
// The file-open dialog of the Open command. Tests answer it instead of a
// person: an empty text means the user cancelled.
#include <QString>
#include <functional>

class QWidget;

// Returns the chosen file's full path, or an empty text when cancelled.
QString askOpenFileName(QWidget* parent, const QString& filter);

void setOpenFileAnswerer(std::function<QString()> answerer);
