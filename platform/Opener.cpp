/*
 * Passes a target to the desktop's default handler, or to the function installed with setOpener
 * when one is set.
 */
#include "platform/Opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<void(const QString&)>& override() {
    static std::function<void(const QString&)> f;
    return f;
}
} // namespace

void setOpener(std::function<void(const QString&)> opener) {
    override() = std::move(opener);
}

void openWithDefaultHandler(const QString& target) {
    if (override()) {
        override()(target);
        return;
    }
    // Text holding "://" is parsed as a URL; anything else is taken as a local path.
    const QUrl url =
        target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    QDesktopServices::openUrl(url);
}
