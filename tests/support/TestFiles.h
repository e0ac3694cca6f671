#pragma once
// Small helpers the widget tests share: whole files written and read, and a
// wait that serves the UI thread's queue.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QThread>
#include <gtest/gtest.h>

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The file's bytes, or ifMissing when it cannot be opened.
inline QByteArray readFile(const QString& path, const QByteArray& ifMissing = {}) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : ifMissing;
}

// Serves the UI thread's queue until pred holds or the limit passes; the limit
// only keeps a broken build from hanging the run.
template <class Pred> bool waitFor(Pred pred, int limitMs = 30000) {
    QDeadlineTimer deadline(limitMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
