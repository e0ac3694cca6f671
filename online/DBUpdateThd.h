#pragma once
// The definitions update job: its worker hands the body to the UI thread and
// waits until it has run there; the object deletes itself when it ends.
#include <QPointer>
#include <QThread>

class DBUpdateView;

class TDBUpdateThd : public QThread {
    Q_OBJECT
public:
    // Disables the view's button and starts at once. The view lives as long
    // as viewOwner; once that is gone the body reports nothing.
    TDBUpdateThd(DBUpdateView* view, QObject* viewOwner);

    // The job body, on the UI thread.
    void RunDBUpdate();

    // Jobs created whose body has not finished yet (UI thread only).
    static int activeCount();

protected:
    void run() override;

private:
    DBUpdateView* view_;
    QPointer<QObject> viewOwner_;
};
