#include "digest/Md5Thd.h"

#include "digest/md5.h"
#include "platform/NativePath.h"

#include <QMetaObject>

#include <sys/stat.h>

namespace {
std::atomic<quint64> nextSerial{1};
}

TMd5Thd::TMd5Thd(const QString& path, QObject* receiver, ProgressHandler onProgress,
                 DigestHandler onDigest, FailureHandler onFailure)
    : QThread(receiver), path_(path), serial_(nextSerial.fetch_add(1)), receiver_(receiver),
      handlers_(std::make_shared<const Handlers>(
          Handlers{std::move(onProgress), std::move(onDigest), std::move(onFailure)})) {
    start();
}

TMd5Thd::~TMd5Thd() {
    cancel();
    wait();
}

void TMd5Thd::run() {
    const std::string path = pathToNative(path_).toStdString();
    const quint64 serial = serial_;
    const auto handlers = handlers_;
    QObject* const receiver = receiver_;

    int lastHanded = -1;
    auto progress = [&](std::int32_t percent) {
        // Blocks of a large file repeat the same percentage many times over;
        // only a change can move the bar, so only changes are queued.
        if (percent == lastHanded || !handlers->progress)
            return;
        lastHanded = percent;
        QMetaObject::invokeMethod(
            receiver, [handlers, serial, percent] { handlers->progress(serial, percent); },
            Qt::QueuedConnection);
    };

    // A job that ends without a digest says why, so the window need not
    // promise one that never comes.
    auto failed = [&](Failure why) {
        if (isCancelled() || !handlers->failure)
            return;
        QMetaObject::invokeMethod(
            receiver, [handlers, serial, why] { handlers->failure(serial, why); },
            Qt::QueuedConnection);
    };

    Md5Digest digest;
    Md5Outcome outcome;
    try {
        outcome = FileMD5Digest(path, digest, progress, &cancelled_);
    } catch (const Md5FileError&) {
        // Pipes and devices are refused by kind; anything else is a failed
        // open or a read that came up short.
        struct stat st {};
        const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        failed(regular ? Failure::ReadFailed : Failure::NotAFile);
        return;
    } catch (...) {
        failed(Failure::ReadFailed);
        return;
    }
    // A folder or a vanished file has no digest; all zeros is not one.
    if (outcome == Md5Outcome::NoFile) {
        failed(Failure::NotAFile);
        return;
    }
    if (outcome != Md5Outcome::Complete || isCancelled() || !handlers->digest)
        return;
    const QString hex = QString::fromLatin1(DigestToHex(digest));
    QMetaObject::invokeMethod(
        receiver, [handlers, serial, hex] { handlers->digest(serial, hex); }, Qt::QueuedConnection);
}
