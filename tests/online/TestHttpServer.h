#pragma once
// A small HTTP server on 127.0.0.1 for the online tests, running on a thread
// of its own. Each path answers with exact bytes, which may arrive in timed
// pieces, be cut short, stall, or never come at all. Requests are recorded.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

class QTcpServer;

struct TestResponse {
    QByteArray bytes;           // status line, headers and body, sent as they are
    int pieces = 1;             // the bytes go out in this many pieces...
    int pieceDelayMs = 0;       // ...this far apart
    bool silent = false;        // the connection is accepted and nothing is ever sent
    bool stall = false;         // after the bytes the connection stays open, silent
    bool stopListening = false; // after this answer, new connections are refused

    // 200 with the body; Content-Length is declared unless told otherwise, in
    // which case the end of the connection ends the body.
    static TestResponse ok(const QByteArray& body, bool declareLength = true,
                           const QByteArray& extraHeaders = {});
    static TestResponse status(int code, const QByteArray& reason,
                               const QByteArray& extraHeaders = {});
};

class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 port() const { return port_; }
    // "127.0.0.1:port", as config.ini names a host.
    QString hostSetting() const;

    // Unrouted paths answer 404.
    void route(const QByteArray& path, const TestResponse& response);

    // The head of each request received (request line and headers), in order.
    QList<QByteArray> requestHeads() const;
    // The path of each request received, in order.
    QList<QByteArray> requestedPaths() const;

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort();

private:
    friend class TestHttpServerWorker;
    TestResponse responseFor(const QByteArray& path) const;
    void record(const QByteArray& head, const QByteArray& path);

    QThread thread_;
    QObject* worker_ = nullptr;
    quint16 port_ = 0;
    mutable QMutex mutex_;
    QHash<QByteArray, TestResponse> routes_;
    QList<QByteArray> heads_;
    QList<QByteArray> paths_;
};
