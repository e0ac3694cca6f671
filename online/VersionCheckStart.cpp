/*
 * Builds the version check job with hooks that reach the menu item only through a QPointer, so an
 * item destroyed before the job ends is left alone.
 */
#include "online/VersionCheckStart.h"

#include "online/VerCHKThd.h"
#include "platform/Opener.h"

#include <QAction>
#include <QPointer>

void startVersionCheck(QAction* menuItem) {
    QPointer<QAction> item(menuItem);
    new TVerCHKThd({
        [item](bool enabled) {
            if (item)
                item->setEnabled(enabled);
        },
        [](const QString& address) { openWithDefaultHandler(address); },
    });
}
