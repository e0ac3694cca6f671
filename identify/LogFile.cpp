#include "identify/LogFile.h"

#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"
#include "settings/LiveSettings.h"

#include <QFileInfo>

#include <optional>

namespace {

const QByteArray kLineEnd("\r\n");

QString ioError(const QString& reason, const QString& path) {
    return QStringLiteral("I/O error: %1 (%2)").arg(reason, path);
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
    const QString path = logFilePath();
    QString reason;
    if (!writeWholeFile(path, QByteArray(), &reason))
        throw LogFileError(ioError(reason, path).toStdString());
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
    bool clear = false;
    if (kib >= *limit) {
        if (overSizeMethod == 0)
            clear = showMessageBox(
                        QStringLiteral("日志文件的大小已经超过设定值，是否清空后再追加本次记录？"),
                        QStringLiteral("提示"),
                        MB::SYSTEMMODAL | MB::ICONQUESTION | MB::YESNO) == IDYES;
        else
            clear = overSizeMethod == 1;
    }

    // Emptying and appending are one replacement of the file, and an append
    // is written whole or taken back, so a failure leaves log.txt as it was.
    const QByteArray record = logRecord(panelText);
    QString reason;
    const bool written =
        clear ? writeWholeFile(path, record, &reason) : appendWholeFile(path, record, &reason);
    if (!written)
        throw LogFileError(ioError(reason, path).toStdString());
}

void SaveLog(const QString& panelText) {
    saveLogRecord(panelText, live::maxSize(), live::overSizeMethod());
}
