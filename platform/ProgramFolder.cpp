#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryFile>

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

// Whether a file can be created in folder, found by creating one: permission
// bits alone do not tell (read-only mounts, access lists, root).
bool canCreateFilesIn(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral(".write-probe-XXXXXX"));
    return probe.open();
}

// A folder that exists but cannot be written moves the writes to the user's
// folder. One that does not exist at all keeps them, so that writing fails
// and says where. Asked once per folder and run.
bool writesGoElsewhere(const QString& folder) {
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QMutexLocker lock(&mutex);
    auto it = known.constFind(folder);
    if (it == known.constEnd())
        it = known.insert(folder, QFileInfo(folder).isDir() && !canCreateFilesIn(folder));
    return *it;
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

QString userDataFolder() {
    // The base directory rule: a relative XDG_DATA_HOME is ignored.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return withSeparator(QDir::cleanPath(base + QStringLiteral("/quarvex")));
}

QString dataFolder() {
    const QString program = programFolder();
    if (!writesGoElsewhere(program))
        return program;
    const QString user = userDataFolder();
    if (!QFileInfo(user).isDir()) {
        // Only the user may look into it: the log names the files analysed.
        QDir().mkpath(QFileInfo(user.chopped(1)).path());
        QDir().mkdir(user, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return user;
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
