#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <stop_token>

class QNetworkAccessManager;

namespace pagelark {

// Why a request gave no usable answer.
enum class HttpFailure {
    none, // the server answered in full (any status)
    transport, // no connection, connection dropped, TLS or protocol error
    timedOut, // no complete answer before the deadline
    tooLarge, // headers or body beyond their limit
    redirect, // redirected away from http(s), to plain http from https, or too often
    cancelled,
    status, // an answer other than 200, 404 or 410: 429, 5xx and the like
};

// What one GET came to. 404 and 410 are answers ("no such thing"), not failures.
struct HttpResult {
    int status = 0; // 0 when no complete HTTP answer arrived
    QByteArray body; // with status 200 only
    HttpFailure failure = HttpFailure::none;
    QString failureReason; // one sentence for the user; empty without a failure

    bool isOk() const { return failure == HttpFailure::none && status == 200; }
    bool failed() const { return failure != HttpFailure::none; }
};

// HTTP GET over one QNetworkAccessManager that lives on the client's own thread, so answers
// arrive whatever the calling thread is doing (even blocked on a result). Create one per
// process in the composition root; it must outlive every request made through it.
class HttpClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        // For the whole request: connecting, redirects, headers and body.
        std::chrono::milliseconds deadline = std::chrono::seconds(15);
        qint64 maximumBodySize = 5 * 1024 * 1024;
        qint64 maximumHeaderSize = 64 * 1024;
    };

    explicit HttpClient(QObject* parent = nullptr);
    explicit HttpClient(Options options, QObject* parent = nullptr);
    ~HttpClient() override; // aborts what is in flight; those futures finish as cancelled

    const Options& options() const { return m_options; }

    // May be called from any thread. Redirects are followed within http(s) (never from https
    // to http, at most five). Cancelling the future or stopping `stop` aborts the request: the
    // future then finishes with HttpFailure::cancelled (a cancelled future holds no result).
    QFuture<HttpResult> get(const QUrl& url, std::stop_token stop = {}) const;

    // An object on the client's thread, for continuations that should run there.
    QObject* context() const { return m_context; }

private:
    Options m_options;
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread; parent of the manager and the requests
    QNetworkAccessManager* m_manager = nullptr;
};

} // namespace pagelark
