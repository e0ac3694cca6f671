#pragma once
// What the analysis job reports to; the main window implements it.
#include <QString>
#include <QStringList>

class AnalysisView {
public:
    virtual ~AnalysisView() = default;
    // Off while the analysis runs: the path field and the Analyze button.
    virtual void setAnalysisBusy(bool busy) = 0;
    virtual void appendLogLine(const QString& line) = 0;
    virtual void addResultRow(const QStringList& cells) = 0;
    virtual int showMessage(const QString& text, const QString& caption, unsigned flags) = 0;
    // The path field's text, as the log names the target file.
    virtual QString pathFieldText() const = 0;
    // The log panel's whole text, as log.txt records it.
    virtual QString logPanelText() const = 0;
};
