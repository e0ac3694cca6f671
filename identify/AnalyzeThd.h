#pragma once
// The analysis job: its worker hands the body to the UI thread and waits until
// it has run there; the object deletes itself when the worker ends.
#include <QPointer>
#include <QString>
#include <QThread>

class AnalysisView;

class TAnalyzeThd : public QThread {
    Q_OBJECT
public:
    // Stores the short path and starts at once. The view reports are made to
    // lives as long as viewOwner; once that is gone the body stops reporting.
    TAnalyzeThd(const QString& shortPath, AnalysisView* view, QObject* viewOwner);

    // The job body, on the UI thread.
    void RunAnalysis();

    // Jobs created and whose body has not finished yet (UI thread only).
    static int activeCount();

protected:
    void run() override;

private:
    QString shortPath_;
    AnalysisView* view_;
    QPointer<QObject> viewOwner_;
};
