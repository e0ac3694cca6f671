#pragma once
// The digest job: hashes one file on a worker thread of its own and hands each
// progress report and the final digest to the UI thread with queued calls that
// never wait, so cancelling and waiting for it from the UI thread always ends
// within one block's work.
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class TMd5Thd : public QThread {
    Q_OBJECT
public:
    // Run on the receiver's thread with the serial of the job that made the
    // report, so a handler can tell a late report of a job that is gone or
    // replaced without touching that job.
    using ProgressHandler = std::function<void(quint64 serial, int percent)>;
    using DigestHandler = std::function<void(quint64 serial, const QString& hex)>;
    // Why a job that was not cancelled ended without a digest.
    enum class Failure {
        NotAFile,   // a folder, pipe, device or socket, or nothing of that name
        ReadFailed, // the open failed or a read came up short
    };
    using FailureHandler = std::function<void(quint64 serial, Failure why)>;

    // Starts hashing path at once. Reports go to receiver's thread; when the
    // receiver is destroyed, reports still queued for it are dropped. The job
    // is the receiver's child, so a receiver destroyed while the job runs
    // first cancels and waits for it and no report is ever sent to freed memory.
    TMd5Thd(const QString& path, QObject* receiver, ProgressHandler onProgress,
            DigestHandler onDigest, FailureHandler onFailure = {});
    // Cancels and waits, so the worker never outlives its job.
    ~TMd5Thd() override;

    const QString& path() const { return path_; }
    // Unique for the life of the process (addresses are reused, serials are not).
    quint64 serial() const { return serial_; }

    // Asks the worker to stop before its next block; it then publishes nothing.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

protected:
    void run() override;

private:
    struct Handlers {
        ProgressHandler progress;
        DigestHandler digest;
        FailureHandler failure;
    };

    const QString path_;
    const quint64 serial_;
    QObject* const receiver_;
    // Shared with the queued calls, which may run after the job is deleted.
    const std::shared_ptr<const Handlers> handlers_;
    std::atomic<bool> cancelled_{false};
};
