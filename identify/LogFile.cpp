#include "identify/LogFile.h"

#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "settings/LiveSettings.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

const QByteArray kLineEnd("\r\n");

QString ioError(const QFile& file) {
    return QStringLiteral("I/O error: %1 (%2)").arg(file.errorString(), file.fileName());
}

std::optional<std::int64_t> parseDecimal(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // toLongLong allows surrounding blanks; a stored limit has none.
    if (!ok || text.trimmed() != text)
        return std::nullopt;
    return value;
}

} // namespace

QString logFilePath() {
    return dataFolder() + QStringLiteral("log.txt");
}

std::int64_t GetLogSize(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    return info.isFile() ? static_cast<std::int64_t>(info.size()) : 0;
}

void ClearLog() {
    QFile file(logFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw LogFileError(ioError(file).toStdString());
    file.close();
}

QByteArray logRecord(const QString& panelText) {
    // The panel's lines as a memo counts them: a final line break ends the
    // last line and starts no new one.
    QStringList lines = panelText.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    QByteArray record;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        record += line.toUtf8() + kLineEnd;
    }
    record += kLineEnd + QByteArray(54, '*') + kLineEnd + kLineEnd;
    return record;
}

void saveLogRecord(const QString& panelText, const QString& maxSize, int overSizeMethod) {
    const QString path = logFilePath();
    const std::int64_t size = GetLogSize(path);
    const std::int64_t kib = size < 0 ? 0 : size / 1024;
    const auto limit = parseDecimal(maxSize);
    if (!limit)
        throw LogLimitError("MaxSize is not a decimal integer: " + maxSize.toStdString());
    if (kib >= *limit) {
        if (overSizeMethod == 0) {
            if (showMessageBox(
                    QStringLiteral("日志文件的大小已经超过设定值，是否清空后再追加本次记录？"),
                    QStringLiteral("提示"),
                    MB::SYSTEMMODAL | MB::ICONQUESTION | MB::YESNO) == IDYES)
                ClearLog();
        } else if (overSizeMethod == 1) {
            ClearLog();
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw LogFileError(ioError(file).toStdString());
    const QByteArray record = logRecord(panelText);
    if (file.write(record) != record.size() || !file.flush())
        throw LogFileError(ioError(file).toStdString());
    file.close();
}

void SaveLog(const QString& panelText) {
    saveLogRecord(panelText, live::maxSize(), live::overSizeMethod());
}
