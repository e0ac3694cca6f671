#pragma once
// HTTP GET for the online jobs. A job body runs on the UI thread, so a
// transfer waits in a local event loop: timers, sockets and repaints go on
// while it waits. Every failure (no connection, a time-out, a status other
// than 2xx, a redirect, a body cut short) is thrown as HttpError.
#include <QEventLoop>
#include <QHash>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;
class QNetworkAccessManager;

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Connecting (name lookup included) may take connectMs; once the request is
// out, each wait for the next piece of the response may take readMs.
struct HttpTimeouts {
    int connectMs;
    int readMs;
};

// Progress of a response body: begin with its declared length (0 when none is
// declared), then the running count of body bytes received.
struct HttpProgress {
    std::function<void(qint64 declared)> begin;
    std::function<void(qint64 received)> work;
};

struct HttpRequestOptions {
    HttpTimeouts timeouts{10000, 30000};
    QHash<QByteArray, QByteArray> headers;
    // While waiting: all events, or all but user input (input waits its turn).
    QEventLoop::ProcessEventsFlags waitFlags = QEventLoop::AllEvents;
    // A text body larger than this is a failure; the package goes to a file.
    qint64 textLimit = 16 * 1024 * 1024;
};

class HttpClient {
public:
    // Cookies that responses set stay with the client for its lifetime.
    explicit HttpClient(HttpRequestOptions options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setTimeouts(HttpTimeouts timeouts) { options_.timeouts = timeouts; }

    QByteArray getText(const QUrl& url, const HttpProgress& progress = {});
    // Writes the body into out as it arrives. A failed write is a failure.
    void getToDevice(const QUrl& url, QIODevice& out, const HttpProgress& progress = {});

private:
    void get(const QUrl& url, const std::function<bool(const QByteArray&)>& sink,
             const HttpProgress& progress);

    HttpRequestOptions options_;
    QNetworkAccessManager* manager_;
};

// The time-outs of the two jobs: the update allows 10 s to connect and 30 s
// of silence while reading; the version check, which holds the window at
// start, 5 s and 10 s. Tests put shorter ones in place; an empty optional
// restores the defaults.
HttpTimeouts updateTimeouts();
HttpTimeouts versionCheckTimeouts();
void setOnlineTimeouts(std::optional<HttpTimeouts> timeouts);
