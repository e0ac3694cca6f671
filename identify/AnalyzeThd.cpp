#include "identify/AnalyzeThd.h"

#include "app/Main.h"
#include "app/ResultTable.h"
#include "identify/LogFile.h"
#include "identify/TrIDLib.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/UiJobGate.h"
#include "settings/Config.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int active = 0;

const char* const kBanner = "Quarvex 文件类型识别器 V2.0";

// Rounds the share's 18-significant-digit decimal text to one decimal place,
// a half going up, so 6.25 gives 6.3 and 0.15 gives 0.2 although neither is
// exact in binary.
QString oneDecimal(long double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", value);
    QByteArray text(buf);
    bool negative = text.startsWith('-');
    if (negative)
        text.remove(0, 1);
    const int e = text.indexOf('e');
    if (e < 0) // inf or nan; cannot happen for a computed share
        return QString::fromLatin1(buf);
    const int exponent = std::atoi(text.constData() + e + 1);
    QByteArray digits = text.left(e);
    digits.remove(1, 1); // the point after the first digit
    // digits holds d0 d1 ... d17 meaning d0.d1d2... x 10^exponent.
    QByteArray intPart, fracPart;
    if (exponent >= 0) {
        while (digits.size() < exponent + 2)
            digits.append('0');
        intPart = digits.left(exponent + 1);
        fracPart = digits.mid(exponent + 1);
    } else {
        intPart = "0";
        fracPart = QByteArray(-exponent - 1, '0') + digits;
    }
    fracPart.append("00");
    QByteArray kept = intPart + fracPart.left(1);
    if (fracPart.at(1) >= '5') {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                kept[i] = char(kept[i] + 1);
                break;
            }
        }
        if (i < 0)
            kept.prepend('1');
    }
    while (kept.size() > 2 && kept.startsWith('0'))
        kept.remove(0, 1);
    bool allZero = true;
    for (char c : kept)
        allZero = allZero && c == '0';
    QString out = QString::fromLatin1(kept.left(kept.size() - 1)) +
                  QLocale::system().decimalPoint() + QLatin1Char(kept.back());
    if (negative && !allZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

void appendLine(QPlainTextEdit* memo, const QString& line) {
    memo->appendPlainText(line);
}

} // namespace

QString shareText(long double share) {
    return (oneDecimal(share) + QLatin1Char('%')).rightJustified(6, QLatin1Char(' '));
}

long double candidateShare(int points, std::int64_t shownSum, int shown) {
    if (shownSum > 0)
        return static_cast<long double>(points) * 100.0L / static_cast<long double>(shownSum);
    return shown > 0 ? 100.0L / shown : 0.0L;
}

TAnalyzeThd::TAnalyzeThd(const QString& shortPath) : shortPath_(shortPath) {
    ++active;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

int TAnalyzeThd::activeCount() {
    return active;
}

void TAnalyzeThd::run() {
    runBodyOnUiThread([this] {
        struct Done {
            ~Done() { --active; }
        } done;
        RunAnalysis();
    });
}

void TAnalyzeThd::RunAnalysis() {
    TMainFrm* frm = MainFrm;
    if (!frm)
        return;
    QPlainTextEdit* memo = frm->Memo1;
    frm->Button2->setEnabled(false);
    frm->Edit1->setEnabled(false);
    // However the body ends, the controls come back.
    struct Restore {
        TMainFrm* frm;
        ~Restore() {
            if (MainFrm == frm) {
                frm->Edit1->setEnabled(true);
                frm->Button2->setEnabled(true);
            }
        }
    } restore{frm};

    appendLine(memo, QString::fromUtf8(kBanner));
    appendLine(memo,
               QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    appendLine(memo, QString());
    appendLine(memo, QStringLiteral("正在加载数据库..."));
    TrIDLoadDefs(programFolder());
    appendLine(memo, QStringLiteral("找到%1个数据！").arg(TrIDGetInfo(TRID_GET_DEFSNUM, 0)));
    appendLine(memo,
               QStringLiteral("正在加载目标文件“") + frm->Edit1->text() + QStringLiteral("”..."));
    TrIDSubmitFile(shortPath_);
    appendLine(memo, QStringLiteral("正在分析目标文件的特征码..."));
    if (TrID_Analyze() == 0)
        return;

    const int count = TrIDGetInfo(TRID_GET_RES_NUM, 0);
    if (count == 0) {
        const QStringList reasons = {
            QStringLiteral("没有找到匹配的类型。原因可能是："),
            QStringLiteral("1.目标文件是纯文本文件。"),
            QStringLiteral("2.数据库过久，请更新后再次分析！"),
            QStringLiteral("3.原创文件类型。"),
        };
        appendLine(memo, QString());
        for (const QString& line : reasons)
            appendLine(memo, line);
        showMessageBox(reasons.join(QLatin1Char('\r')), QStringLiteral("提示"),
                       MB::SYSTEMMODAL | MB::ICONINFORMATION);
    } else {
        appendLine(memo, QStringLiteral("找到匹配类型，开始导出结果："));
        appendLine(memo, QString());
        bool ok = false;
        const int outMax = ConfigFrm->Edit1->text().toInt(&ok, 10);
        if (!ok)
            return;
        const int shown = outMax < count ? outMax : count;
        std::int64_t sum = 0;
        for (int j = 1; j <= shown; ++j)
            sum += TrIDGetInfo(TRID_GET_RES_POINTS, j);
        for (int j = 1; j <= shown; ++j) {
            const int pts = TrIDGetInfo(TRID_GET_RES_POINTS, j);
            const long double share = candidateShare(pts, sum, shown);
            QString ext, type;
            TrIDGetInfo(TRID_GET_RES_FILEEXT, j, ext);
            TrIDGetInfo(TRID_GET_RES_FILETYPE, j, type);
            const QStringList cells = {shareText(share), ext, type, QString::number(pts)};
            frm->cxTreeList1->addRow(cells);
            appendLine(memo, cells[0] + QStringLiteral(" (.") + cells[1] + QStringLiteral(") ") +
                                 cells[2] + QStringLiteral(" [") + cells[3] + QStringLiteral("]"));
        }
    }
    appendLine(memo, QString());
    appendLine(memo, QStringLiteral("分析完成！"));
    if (ConfigFrm->CheckBox2->isChecked())
        SaveLog();
}
