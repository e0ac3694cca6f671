#include "platform/InstanceChannel.h"

#include "platform/NativePath.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only this user can enter: the session's runtime folder when the
// system made one, else a private folder of our own under /tmp.
QString privateRuntimeFolder() {
    const uid_t uid = ::getuid();
    auto isPrivate = [uid](const QString& dir) {
        struct stat st {};
        const QByteArray native = QFile::encodeName(dir);
        return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
               (st.st_mode & 077) == 0;
    };
    const QString runtime = QStringLiteral("/run/user/%1").arg(uid);
    if (isPrivate(runtime))
        return runtime;
    const QString own = QStringLiteral("/tmp/quarvex-%1").arg(uid);
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivate(own))
        return own;
    // Someone else took that name: keep to /tmp, where the socket's own
    // owner-only permissions still keep other users out.
    return QStringLiteral("/tmp");
}

// The path travels as the bytes that name the file.
QByteArray frame(const QString& path) {
    const QByteArray bytes = pathToNative(path);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(bytes.size());
    out.append(bytes);
    return out;
}

} // namespace

InstanceNames instanceNames(const QString& programFolder) {
    const QString folder = QFileInfo(programFolder).canonicalFilePath().isEmpty()
                               ? QDir::cleanPath(programFolder)
                               : QFileInfo(programFolder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString base =
        privateRuntimeFolder() +
        QStringLiteral("/quarvex-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
    return {base + QStringLiteral(".lock"), base + QStringLiteral(".sock")};
}

InstanceChannel::InstanceChannel(const QString& programFolder, QObject* parent)
    : QObject(parent), names_(instanceNames(programFolder)) {}

InstanceChannel::~InstanceChannel() {
    if (server_)
        server_->close();
    if (lock_)
        lock_->unlock();
}

bool InstanceChannel::claim() {
    lock_ = std::make_unique<QLockFile>(names_.lockPath);
    // Never stale by age: only a lock whose process is gone is taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    lock_.reset();
    return false;
}

bool InstanceChannel::listen(std::function<void(const QString&)> handler) {
    handler_ = std::move(handler);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(names_.serverName);
    if (!server_->listen(names_.serverName)) {
        error_ = server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            if (socket->bytesAvailable() > 0)
                readFrom(socket);
        }
    });
    return true;
}

void InstanceChannel::readFrom(QLocalSocket* socket) {
    if (socket->property("done").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    QByteArray head = socket->peek(4);
    QDataStream s(head);
    quint32 length = 0;
    s >> length;
    if (length > quint32(kMaxMessage)) {
        socket->setProperty("done", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + length))
        return;
    socket->read(4);
    const QString path = pathFromNative(socket->read(length));
    socket->setProperty("done", true);
    // The handler may open a message box. Its event loop must not run inside
    // this signal of the socket: a sender that dies meanwhile has its socket
    // deleted in that loop, under the socket's own signal. The path is served
    // once the signal has returned.
    QMetaObject::invokeMethod(
        this, [this, guard = QPointer<QLocalSocket>(socket), path] { serve(guard, path); },
        Qt::QueuedConnection);
}

void InstanceChannel::serve(const QPointer<QLocalSocket>& socket, const QString& path) {
    if (handler_)
        handler_(path);
    // A sender that died meanwhile has nobody to answer.
    if (socket && socket->state() == QLocalSocket::ConnectedState) {
        socket->write("1", 1);
        socket->flush();
        socket->disconnectFromServer();
    }
}

bool sendPathToFirstInstance(const QString& programFolder, const QString& path,
                             int connectTimeoutMs) {
    const InstanceNames names = instanceNames(programFolder);
    QLocalSocket socket;
    QDeadlineTimer deadline(connectTimeoutMs);
    // The first instance may still be starting: it holds the lock but does
    // not listen yet. Try again until it does, or until it is gone.
    for (;;) {
        socket.connectToServer(names.serverName);
        if (socket.waitForConnected(500))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QLockFile probe(names.lockPath);
        probe.setStaleLockTime(0);
        if (probe.tryLock(0)) // nobody runs any more
            return false;
        QThread::msleep(100);
    }
    socket.write(frame(path));
    if (!socket.waitForBytesWritten(5000))
        return false;
    // Wait without a limit: the first instance answers once it has taken the
    // path, which may include a message box the user must close. If it dies,
    // the connection closes and the wait ends.
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return false;
        socket.waitForReadyRead(1000);
    }
    return socket.read(1) == "1";
}
