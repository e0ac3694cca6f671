#pragma once
// The general error box: an error that escapes a command handler is shown
// with its text, an OK button, the stop icon and the program's title.
#include <QString>
#include <functional>

void showErrorBox(const QString& text);

// Runs a command handler; an exception that escapes it reaches the error box.
void runGuarded(const std::function<void()>& handler);
