#pragma once
// A job whose body runs on the UI thread: its worker hands the body over and
// waits until it has run there, and the object deletes itself when the worker
// ends. Each job type keeps its own count of jobs whose body has not finished.
//
// Job derives from UiJob<Job>, provides `void runBody()` (called on the UI
// thread) and calls start() at the end of its constructor, once it is ready.
#include "platform/UiJobGate.h"

#include <QThread>

template <class Job> class UiJob : public QThread {
public:
    // Jobs created whose body has not finished yet (UI thread only).
    static int activeCount() { return active; }

protected:
    UiJob() {
        ++active;
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    }

    void run() final {
        runBodyOnUiThread([this] {
            struct Done {
                ~Done() { --active; }
            } done;
            static_cast<Job*>(this)->runBody();
        });
    }

private:
    static inline int active = 0;
};
