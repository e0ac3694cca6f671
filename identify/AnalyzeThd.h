#pragma once
// The analysis job, run on the UI thread (see UiJob).
#include "platform/UiJob.h"

#include <QPointer>
#include <QString>

class AnalysisView;

class TAnalyzeThd : public UiJob<TAnalyzeThd> {
    Q_OBJECT
public:
    // Stores the short path and starts at once. The view reports are made to
    // lives as long as viewOwner; once that is gone the body stops reporting.
    TAnalyzeThd(const QString& shortPath, AnalysisView* view, QObject* viewOwner);

    // The job body, on the UI thread.
    void RunAnalysis();

private:
    friend class UiJob<TAnalyzeThd>;
    void runBody() { RunAnalysis(); }

    QString shortPath_;
    AnalysisView* view_;
    QPointer<QObject> viewOwner_;
};
