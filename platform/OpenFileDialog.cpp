#include "platform/OpenFileDialog.h"

#include <QFileDialog>

namespace {
std::function<QString()>& answerer() {
    static std::function<QString()> a;
    return a;
}
} // namespace

void setOpenFileAnswerer(std::function<QString()> a) {
    answerer() = std::move(a);
}

QString askOpenFileName(QWidget* parent, const QString& filter) {
    if (answerer())
        return answerer()();
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}
