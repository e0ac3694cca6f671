/*
 * Runs a local HTTP server on its own QThread. A worker object moved to that thread owns the
 * listening socket and every connection; the test thread reaches shared data only through
 * mutex-guarded methods. The constructor blocks until the worker is listening, so port_ is set
 * before any caller reads it. Each connection reads up to the blank line after the headers,
 * records the head and the path, looks up the route and writes the stored bytes, possibly in
 * delayed pieces.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

// For example, ok("abc") gives the 200 line, Content-Type, "Content-Length: 3", Connection: close,
// a blank line and "abc". extraHeaders must end with their own CRLF.
TestResponse TestResponse::ok(const QByteArray& body, bool declareLength,
                              const QByteArray& extraHeaders) {
    TestResponse r;
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (declareLength)
        r.bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    r.bytes += extraHeaders + "Connection: close\r\n\r\n" + body;
    return r;
}

TestResponse TestResponse::status(int code, const QByteArray& reason,
                                  const QByteArray& extraHeaders) {
    // The body is the reason plus a newline, so status(404, "Not Found") declares a length of 10.
    const QByteArray body = reason + "\n";
    TestResponse r;
    r.bytes = "HTTP/1.1 " + QByteArray::number(code) + " " + reason +
              "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
              "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
    return r;
}

// Lives on the server's thread: accepts, reads each request's head, answers.
class TestHttpServerWorker : public QObject {
public:
    explicit TestHttpServerWorker(TestHttpServer* owner) : owner_(owner) {}

    quint16 listen() {
        server_ = new QTcpServer(this);
        // Port 0 lets the system pick a free port. On failure 0 is returned and becomes port_.
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection())
                serve(s);
        });
        return server_->serverPort();
    }

private:
    void serve(QTcpSocket* socket) {
        // Parenting to the worker keeps each socket on the server thread and frees it when the
        // worker is deleted.
        socket->setParent(this);
        struct Request {
            QByteArray received;
            bool answered = false;
        };
        // Shared, because this state must last across several readyRead calls after serve()
        // returns.
        auto request = std::make_shared<Request>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            if (request->answered)
                return; // one request per connection
            request->received += socket->readAll();
            const qsizetype end = request->received.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = request->received.left(end);
            request->answered = true;
            // The request line is split on spaces, so "GET /x HTTP/1.1" yields "/x". A line
            // without a second word gives an empty path.
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            const QByteArray path = requestLine.value(1);
            owner_->record(head, path);
            answer(socket, owner_->responseFor(path));
        });
    }

    void answer(QTcpSocket* socket, const TestResponse& r) {
        if (r.silent)
            return;
        const int pieces = qMax(1, r.pieces);
        // Rounded up: 10 bytes in 3 pieces gives a size of 4, sent as 4, 4 and 2 bytes.
        const qsizetype size = (r.bytes.size() + pieces - 1) / pieces;
        for (int i = 0; i < pieces; ++i) {
            const QByteArray piece = r.bytes.mid(i * size, size);
            const bool last = i == pieces - 1;
            // Piece i is sent i * pieceDelayMs after the head arrives. The socket is the timer's
            // context, so a socket freed first cancels the remaining pieces.
            QTimer::singleShot(i * r.pieceDelayMs, socket, [this, socket, piece, last, r] {
                socket->write(piece);
                socket->flush();
                if (!last)
                    return;
                if (r.stopListening)
                    server_->close();
                if (!r.stall)
                    socket->disconnectFromHost();
            });
        }
    }

    TestHttpServer* owner_;
    QTcpServer* server_ = nullptr;
};

TestHttpServer::TestHttpServer() {
    thread_.start();
    auto* worker = new TestHttpServerWorker(this);
    worker->moveToThread(&thread_);
    worker_ = worker;
    QMetaObject::invokeMethod(
        worker, [this, worker] { port_ = worker->listen(); }, Qt::BlockingQueuedConnection);
}

TestHttpServer::~TestHttpServer() {
    // Deleted on its own thread, where its sockets live, and waited for before the thread stops.
    QMetaObject::invokeMethod(
        worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString TestHttpServer::hostSetting() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}

void TestHttpServer::route(const QByteArray& path, const TestResponse& response) {
    QMutexLocker lock(&mutex_);
    routes_.insert(path, response);
}

QList<QByteArray> TestHttpServer::requestHeads() const {
    QMutexLocker lock(&mutex_);
    return heads_;
}

QList<QByteArray> TestHttpServer::requestedPaths() const {
    QMutexLocker lock(&mutex_);
    return paths_;
}

TestResponse TestHttpServer::responseFor(const QByteArray& path) const {
    QMutexLocker lock(&mutex_);
    return routes_.value(path, TestResponse::status(404, "Not Found"));
}

void TestHttpServer::record(const QByteArray& head, const QByteArray& path) {
    QMutexLocker lock(&mutex_);
    heads_ << head;
    paths_ << path;
}

quint16 TestHttpServer::closedPort() {
    // Listens briefly to get a free port, then closes it, so nothing is listening there
    // afterwards.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
