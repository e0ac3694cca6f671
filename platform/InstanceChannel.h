#pragma once
// One running instance per user and program folder. The first start takes a
// lock file in the user's private runtime folder and listens on a local socket
// beside it; a later start hands its path over that socket and ends.
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The lock and socket names for one program folder of the current user.
struct InstanceNames {
    QString lockPath;
    QString serverName; // absolute socket path
};
InstanceNames instanceNames(const QString& programFolder);

// The first instance's side: holds the lock while it lives and serves the
// hand-off. A lock left by a killed instance is taken over, since the process
// that wrote it is gone.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(const QString& programFolder, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // True when this process is the first instance. Does not wait.
    bool claim();
    // Starts listening; every path received is given to handler on the UI
    // thread, and the sender is answered only after handler has returned.
    bool listen(std::function<void(const QString&)> handler);
    // Why listen() failed.
    QString errorString() const { return error_; }
    // The socket a later start connects to.
    QString serverName() const { return names_.serverName; }

    // The largest path message accepted, in bytes.
    static constexpr int kMaxMessage = 64 * 1024;

private:
    void readFrom(QLocalSocket* socket);
    void serve(const QPointer<QLocalSocket>& socket, const QString& path);

    InstanceNames names_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QString&)> handler_;
    QString error_;
};

// A later start: sends path to the first instance of this program folder and
// waits until it has taken it. Gives up quietly when no first instance answers
// within connectTimeoutMs. Returns true when the path was taken.
bool sendPathToFirstInstance(const QString& programFolder, const QString& path,
                             int connectTimeoutMs = 10000);
