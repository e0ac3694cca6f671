#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString& overrideFolder() {
    static QString f;
    return f;
}
QString withSeparator(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

void setProgramFolder(const QString& folder) {
    overrideFolder() = folder.isEmpty() ? QString() : withSeparator(folder);
}

QString executableFolder() {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return withSeparator(QFileInfo(exe).absolutePath());
}

QString programFolder() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return executableFolder();
}

QString dataFolder() {
    return programFolder();
}

QString configFilePath() {
    return dataFolder() + QStringLiteral("config.ini");
}

QString defsFolder() {
    const QString data = dataFolder();
    if (data != programFolder() && QFileInfo(data + QStringLiteral("defs.qpk")).isFile())
        return data;
    return programFolder();
}
