#pragma once
// The definitions update job, run on the UI thread (see UiJob).
#include "platform/UiJob.h"

#include <QPointer>

class DBUpdateView;

class TDBUpdateThd : public UiJob<TDBUpdateThd> {
    Q_OBJECT
public:
    // Disables the view's button and starts at once. The view lives as long
    // as viewOwner; once that is gone the body reports nothing.
    TDBUpdateThd(DBUpdateView* view, QObject* viewOwner);

    // The job body, on the UI thread.
    void RunDBUpdate();

private:
    friend class UiJob<TDBUpdateThd>;
    // Runs the body and gives the view its button back, however it ends.
    void runBody();

    DBUpdateView* view_;
    QPointer<QObject> viewOwner_;
};
