/*
 * Turns an exception that escapes a handler into a stop-icon box through showMessageBox, so a test
 * answerer sees it too.
 */
#include "platform/ErrorBox.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <exception>

void showErrorBox(const QString& text) {
    QString caption = QCoreApplication::applicationName();
    // An unset application name falls back to the program's title.
    if (caption.isEmpty())
        caption = QStringLiteral("Quarvex");
    showMessageBox(text, caption, MB::OK | MB::ICONSTOP);
}

void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        // An exception not derived from std::exception carries no text to show.
        showErrorBox(QStringLiteral("Unknown error"));
    }
}
