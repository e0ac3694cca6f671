#include "platform/UiJobGate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <deque>
#include <memory>
#include <mutex>

namespace {

struct Entry {
    std::function<void()> body;
    std::shared_ptr<QSemaphore> done;
};

// All of this is touched on the UI thread only.
std::deque<Entry> queue;
bool running = false;

// Bodies handed over by worker threads and not yet queued. They pass through
// this lock rather than inside the posted call, so that the hand-over is one
// that ThreadSanitizer can see: Qt's own event queue is not instrumented.
std::mutex handedOverLock;
std::deque<Entry> handedOver;

void runNext();

void scheduleNext() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { runNext(); }, Qt::QueuedConnection);
}

void runNext() {
    if (running || queue.empty())
        return;
    Entry entry = std::move(queue.front());
    queue.pop_front();
    running = true;
    try {
        entry.body();
    } catch (...) {
        // A job body ends quietly; the job restores its own controls.
    }
    running = false;
    entry.done->release();
    if (!queue.empty())
        scheduleNext();
}

} // namespace

void runBodyOnUiThread(std::function<void()> body) {
    auto done = std::make_shared<QSemaphore>(0);
    {
        std::lock_guard lock(handedOverLock);
        handedOver.push_back({std::move(body), done});
    }
    // One posted call per body, each taking the oldest one handed over.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            {
                std::lock_guard lock(handedOverLock);
                queue.push_back(std::move(handedOver.front()));
                handedOver.pop_front();
            }
            runNext();
        },
        Qt::QueuedConnection);
    done->acquire();
}
