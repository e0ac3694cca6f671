/*
 * Reads the drop's mime data through its URL list, turning each local file URL into a path and
 * following one level of symbolic link.
 */
#include "shell/untDrag.h"

#include "platform/NativePath.h"

#include <QMimeData>
#include <QUrl>

int DropFileCount(const QMimeData* drop) {
    // A null drop, or one without URLs, counts zero files.
    return drop && drop->hasUrls() ? int(drop->urls().size()) : 0;
}

QString DropFileName(const QMimeData* drop, int n) {
    if (n < 1 || n > DropFileCount(drop))
        return QString();
    const QString name = pathFromFileUrl(drop->urls().at(n - 1));
    // Only the dropped entry is checked; a target that is itself a link is returned as it is.
    if (nativeIsSymLink(name))
        return ResolveShortcut(name);
    return name;
}

QString ResolveShortcut(const QString& path) {
    QString target = nativeSymLinkTarget(path);
    // An empty result or an absolute target needs no folder.
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return target;
    // For example, a link /a/b pointing to ./c yields /a/c.
    while (target.startsWith(QLatin1String("./")))
        target.remove(0, 2);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? target : path.left(slash + 1) + target;
}

bool DropHoldsOnlyLocalFiles(const QMimeData* drop) {
    if (DropFileCount(drop) == 0)
        return false;
    for (const QUrl& url : drop->urls()) {
        // A single non-local URL rejects the whole drop.
        if (pathFromFileUrl(url).isEmpty())
            return false;
    }
    return true;
}
