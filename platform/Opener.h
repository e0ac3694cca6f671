#pragma once
// Opens a file or an address with its default handler. The outcome is never
// examined: whatever the desktop shows is all the user sees.
#include <QString>
#include <functional>

void openWithDefaultHandler(const QString& target);

// Tests record what would be opened; an empty function restores the real one.
void setOpener(std::function<void(const QString&)> opener);
