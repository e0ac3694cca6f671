#include "digest/Md5Thd.h"

#include "digest/md5.h"
#include "platform/NativePath.h"

#include <QMetaObject>

namespace {
std::atomic<quint64> nextSerial{1};
}

TMd5Thd::TMd5Thd(const QString& path, QObject* receiver, ProgressHandler onProgress,
                 DigestHandler onDigest)
    : QThread(receiver), path_(path), serial_(nextSerial.fetch_add(1)), receiver_(receiver),
      handlers_(
          std::make_shared<const Handlers>(Handlers{std::move(onProgress), std::move(onDigest)})) {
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

    Md5Digest digest;
    Md5Outcome outcome;
    try {
        outcome = FileMD5Digest(path, digest, progress, &cancelled_);
    } catch (...) {
        // The file could not be opened or read whole: nothing to publish, and
        // nothing tells the user beyond the caption that stays as it was.
        return;
    }
    // A folder or a vanished file has no digest; all zeros is not one.
    if (outcome != Md5Outcome::Complete || isCancelled() || !handlers->digest)
        return;
    const QString hex = QString::fromLatin1(DigestToHex(digest));
    QMetaObject::invokeMethod(
        receiver, [handlers, serial, hex] { handlers->digest(serial, hex); }, Qt::QueuedConnection);
}
