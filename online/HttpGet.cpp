/*
 * Runs a GET on the calling thread by calling processEvents until the reply finishes, and hands
 * body pieces to a sink that either collects text up to a limit or writes to a device. A
 * single-shot timer watches for silence: the connect, send, header and data signals each restart
 * it, and when it fires it aborts the reply. After the wait, failures are checked in a fixed order
 * (time-out, sink, network error, status, short body) and thrown as HttpError. A shared optional
 * override replaces the time-outs of both jobs at once.
 */
#include "online/HttpGet.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

std::optional<HttpTimeouts>& timeoutOverride() {
    static std::optional<HttpTimeouts> t;
    return t;
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

} // namespace

HttpTimeouts updateTimeouts() {
    return timeoutOverride().value_or(HttpTimeouts{10000, 30000});
}

HttpTimeouts versionCheckTimeouts() {
    return timeoutOverride().value_or(HttpTimeouts{5000, 10000});
}

void setOnlineTimeouts(std::optional<HttpTimeouts> timeouts) {
    timeoutOverride() = timeouts;
}

HttpClient::HttpClient(HttpRequestOptions options)
    : options_(std::move(options)), manager_(new QNetworkAccessManager) {
    manager_->setProxy(QNetworkProxy::NoProxy);
    // With manual redirects a 3xx reply is not followed, so it fails the 2xx check at the end.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager_->setCookieJar(new QNetworkCookieJar(manager_));
}

HttpClient::~HttpClient() {
    delete manager_;
}

QByteArray HttpClient::getText(const QUrl& url, const HttpProgress& progress) {
    QByteArray body;
    get(
        url,
        [&](const QByteArray& piece) {
            if (body.size() + piece.size() > options_.textLimit)
                return false;
            body += piece;
            return true;
        },
        progress);
    return body;
}

void HttpClient::getToDevice(const QUrl& url, QIODevice& out, const HttpProgress& progress) {
    get(
        url, [&](const QByteArray& piece) { return out.write(piece) == piece.size(); }, progress);
}

void HttpClient::get(const QUrl& url, const std::function<bool(const QByteArray&)>& sink,
                     const HttpProgress& progress) {
    // Only plain http is accepted; the empty QUrl that hostAddress returns on a bad host fails
    // here, before any request is made.
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        throw HttpError("not an http address");
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The body is taken byte for byte as the server sent it: no compression.
    request.setRawHeader("Accept-Encoding", "identity");
    for (auto it = options_.headers.cbegin(); it != options_.headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());

    QNetworkReply* reply = manager_->get(request);
    // The lambdas capture locals by reference, so tying them to this stack object keeps any later
    // signal from reaching a frame that has returned.
    QObject context; // the connections below end with this call
    QTimer silence;
    silence.setSingleShot(true);
    bool timedOut = false;
    bool sinkFailed = false;
    bool bodyStarted = false;
    qint64 declared = -1;
    qint64 received = 0;
    int status = 0;

    const auto waitFor = [&](int ms) { silence.start(ms); };
    QObject::connect(&silence, &QTimer::timeout, &context, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &context,
                     [&] { waitFor(options_.timeouts.connectMs); });
    QObject::connect(reply, &QNetworkReply::requestSent, &context,
                     [&] { waitFor(options_.timeouts.readMs); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, [&] {
        waitFor(options_.timeouts.readMs);
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // metaDataChanged can fire more than once; bodyStarted makes begin run only for the first
        // 2xx set of headers, and a body with any other status never reaches the sink.
        if (!isSuccess(status) || bodyStarted)
            return;
        bodyStarted = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a Content-Length, declared stays at -1, which skips the length check at the end
        // and reports 0 to begin.
        declared = length.isValid() ? length.toLongLong() : -1;
        if (progress.begin)
            progress.begin(declared < 0 ? 0 : declared);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &context, [&] {
        waitFor(options_.timeouts.readMs);
        const QByteArray piece = reply->readAll();
        if (!bodyStarted || piece.isEmpty())
            return;
        // A refusal by the sink, such as text over textLimit, aborts the transfer; the flag makes
        // it reported as a sink failure, not a network error.
        if (!sink(piece)) {
            sinkFailed = true;
            reply->abort();
            return;
        }
        received += piece.size();
        if (progress.work)
            progress.work(received);
    });

    waitFor(options_.timeouts.connectMs);
    // Events are served until the reply has finished. Not an event loop of
    // its own: a request to quit the program makes every loop return at once
    // until the program's main loop has ended, and the transfer still runs to
    // its end, bounded by its time-outs.
    while (!reply->isFinished())
        QCoreApplication::processEvents(options_.waitFlags | QEventLoop::WaitForMoreEvents);
    silence.stop();
    if (bodyStarted && !sinkFailed && !timedOut) {
        // Data still buffered when the reply finished gets the same sink and progress handling as
        // a piece from readyRead.
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty()) {
            sinkFailed = !sink(rest);
            received += rest.size();
            if (!sinkFailed && progress.work)
                progress.work(received);
        }
    }

    const QNetworkReply::NetworkError error = reply->error();
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Disconnecting before deleteLater keeps late signals from reaching lambdas whose captured
    // locals end on return.
    reply->disconnect();
    reply->deleteLater();

    if (timedOut)
        throw HttpError("timed out");
    if (sinkFailed)
        throw HttpError("the body could not be kept");
    if (error != QNetworkReply::NoError)
        throw HttpError("transfer failed");
    if (!isSuccess(status))
        throw HttpError("status " + std::to_string(status));
    // Example: a Content-Length of 5000 with 4096 bytes received throws "body cut short".
    if (declared >= 0 && received != declared)
        throw HttpError("body cut short");
}
