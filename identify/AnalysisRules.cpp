/*
 * Builds the result rows and log lines of one analysis from library answers, with Qt Core only.
 * rankCandidates asks for the count, then reads the limit, then sums the shown candidates' points
 * before building any row, since every share needs that total.
 */
#include "identify/AnalysisRules.h"

#include "engine/ShareRule.h"

#include <QLocale>

QString shareText(long double share) {
    QString text = QString::fromStdString(quarvex::shareOneDecimal(share));
    // The '.' becomes the system locale's decimal point, so "6.3" may show as "6,3%";
    // rightJustified pads but never cuts.
    text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    return (text + QLatin1Char('%')).rightJustified(6, QLatin1Char(' '));
}

QString resultLogLine(const QStringList& cells) {
    // Needs at least four cells in row order: share, extension, type, points.
    return cells[0] + QStringLiteral(" (.") + cells[1] + QStringLiteral(") ") + cells[2] +
           QStringLiteral(" [") + cells[3] + QStringLiteral("]");
}

AnalysisOutcome rankCandidates(const CandidateSource& source,
                               const std::function<QString()>& outMax) {
    AnalysisOutcome out;
    const int count = source.count();
    if (count == 0) {
        const QStringList reasons = {
            QStringLiteral("没有找到匹配的类型。原因可能是："),
            QStringLiteral("1.目标文件是纯文本文件。"),
            QStringLiteral("2.数据库过久，请更新后再次分析！"),
            QStringLiteral("3.原创文件类型。"),
        };
        out.lines << QString() << reasons;
        out.noMatchBox = reasons.join(QLatin1Char('\r'));
        out.finished = true;
        return out;
    }

    out.lines << QStringLiteral("找到匹配类型，开始导出结果：") << QString();
    bool ok = false;
    const int limit = outMax().toInt(&ok, 10);
    // A setting that is not a decimal integer leaves only the header lines and finished false.
    if (!ok)
        return out;
    // A zero or negative limit shows no rows but still finishes.
    const int shown = limit < count ? limit : count;
    std::int64_t sum = 0;
    for (int j = 1; j <= shown; ++j)
        sum += source.points(j);
    for (int j = 1; j <= shown; ++j) {
        const int points = source.points(j);
        const QString ext = source.ext(j);
        const QString type = source.type(j);
        const QStringList cells = {shareText(quarvex::candidateShare(points, sum, shown)), ext,
                                   type, QString::number(points)};
        out.rows << cells;
        out.lines << resultLogLine(cells);
    }
    out.finished = true;
    return out;
}
