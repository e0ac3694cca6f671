/*
 * Shows message boxes with QMessageBox, turning the MB flags into an icon, a modality and buttons,
 * and installs that function as the presenter behind showMessageBox.
 */
#include "platform/WidgetMessageBox.h"

#include "platform/MessageBox.h"

#include <QMessageBox>

namespace {
int showWidgetMessageBox(const QString& text, const QString& caption, unsigned flags) {
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(text);
    // The first icon flag found wins: stop, then question, then information.
    if (flags & MB::ICONSTOP)
        box.setIcon(QMessageBox::Critical);
    else if (flags & MB::ICONQUESTION)
        box.setIcon(QMessageBox::Question);
    else if (flags & MB::ICONINFORMATION)
        box.setIcon(QMessageBox::Information);
    if (flags & MB::SYSTEMMODAL)
        box.setWindowModality(Qt::ApplicationModal);
    // Only the low four bits choose the buttons; any value but YESNO gets a single OK button.
    if ((flags & 0xF) == MB::YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}
} // namespace

void installWidgetMessageBox() {
    setMessageBoxPresenter(showWidgetMessageBox);
}
