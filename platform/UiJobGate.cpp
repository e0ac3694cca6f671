#include "platform/UiJobGate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <deque>
#include <memory>

namespace {

struct Entry {
    std::function<void()> body;
    std::shared_ptr<QSemaphore> done;
};

// All of this is touched on the UI thread only.
std::deque<Entry> queue;
bool running = false;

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
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [body = std::move(body), done]() mutable {
            queue.push_back({std::move(body), done});
            runNext();
        },
        Qt::QueuedConnection);
    done->acquire();
}
