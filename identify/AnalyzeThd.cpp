/*
 * Runs one identification on a worker and reports it to an AnalysisView. RunAnalysis disables the
 * controls, writes the banner and progress lines, loads the package, submits the file and analyses
 * it, then passes library answers to rankCandidates and replays its rows and lines to the view.
 * viewOwner_ is checked at entry, in the restore guard and after the modal box, so the view is not
 * used once its owner is gone.
 */
#include "identify/AnalyzeThd.h"

#include "identify/AnalysisRules.h"
#include "identify/AnalysisView.h"
#include "identify/LogFile.h"
#include "identify/TrIDLib.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "settings/LiveSettings.h"

#include <QDateTime>
#include <QLocale>

namespace {

const char* const kBanner = "Quarvex 文件类型识别器 V2.0";

QString infoText(int code, int index) {
    QString text;
    TrIDGetInfo(code, index, text);
    return text;
}

} // namespace

TAnalyzeThd::TAnalyzeThd(const QString& shortPath, AnalysisView* view, QObject* viewOwner)
    : shortPath_(shortPath), view_(view), viewOwner_(viewOwner) {
    // The job starts as soon as it is built.
    start();
}

void TAnalyzeThd::RunAnalysis() {
    if (!viewOwner_)
        return;
    AnalysisView* view = view_;
    view->setAnalysisBusy(true);
    // However the body ends, the controls come back.
    struct Restore {
        TAnalyzeThd* job;
        ~Restore() {
            if (job->viewOwner_)
                job->view_->setAnalysisBusy(false);
        }
    } restore{this};

    view->appendLogLine(QString::fromUtf8(kBanner));
    view->appendLogLine(
        QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    view->appendLogLine(QString());
    view->appendLogLine(QStringLiteral("正在加载数据库..."));
    TrIDLoadDefs(defsFolder());
    // The count is read after loading and may be 0; the run continues either way.
    view->appendLogLine(QStringLiteral("找到%1个数据！").arg(TrIDGetInfo(TRID_GET_DEFSNUM, 0)));
    view->appendLogLine(QStringLiteral("正在加载目标文件“") + view->pathFieldText() +
                        QStringLiteral("”..."));
    TrIDSubmitFile(shortPath_);
    view->appendLogLine(QStringLiteral("正在分析目标文件的特征码..."));
    // A failed analysis ends here with no result lines and no log save.
    if (TrID_Analyze() == 0)
        return;

    const CandidateSource library{
        [] { return TrIDGetInfo(TRID_GET_RES_NUM, 0); },
        [](int j) { return TrIDGetInfo(TRID_GET_RES_POINTS, j); },
        [](int j) { return infoText(TRID_GET_RES_FILEEXT, j); },
        [](int j) { return infoText(TRID_GET_RES_FILETYPE, j); },
    };
    // outMax goes in as a function, so the live setting is read only when candidates exist.
    const AnalysisOutcome outcome = rankCandidates(library, &live::outMax);
    for (const QStringList& row : outcome.rows)
        view->addResultRow(row);
    for (const QString& line : outcome.lines)
        view->appendLogLine(line);
    if (!outcome.noMatchBox.isEmpty()) {
        view->showMessage(outcome.noMatchBox, QStringLiteral("提示"),
                          MB::SYSTEMMODAL | MB::ICONINFORMATION);
        // The modal box can block for long; the view may be gone when it returns.
        if (!viewOwner_)
            return;
    }
    if (!outcome.finished)
        return;
    view->appendLogLine(QString());
    view->appendLogLine(QStringLiteral("分析完成！"));
    // Saves the whole panel text, and only after a finished outcome.
    if (live::autoSave())
        SaveLog(view->logPanelText());
}
