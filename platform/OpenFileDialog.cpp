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
    // The label reads as written ("所有文件(*.*)"), while the dialog matches
    // "*": here "*.*" would miss every name without a dot.
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        filter + QStringLiteral(" (*)"), nullptr,
                                        QFileDialog::HideNameFilterDetails);
}
