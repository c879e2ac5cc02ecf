/*
 * Performs HTTP GETs on a dedicated thread that owns one QNetworkAccessManager. get() creates a
 * promise and queues a PendingRequest onto that thread; the request is parented to the client's
 * context object. The request watches redirects, headers, the body size and a deadline, and turns
 * the outcome into one HttpResult. Cancelling the future, stopping the token or destroying the
 * client all funnel into the same abort path. Whatever happens, each request's promise is
 * fulfilled exactly once, by fulfil(), and the request then deletes itself.
 */
#include "platform/http_client.h"

#include "platform/network_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace pagelark {

namespace {

constexpr int maximumRedirects = 5;

QString sizeText(qint64 bytes)
{
    // Integer division rounds down: the default body limit of 5 * 1024 * 1024 reads "5 MB" and the
    // header limit of 64 * 1024 reads "64 KB", while 1.5 MB would read "1 MB".
    return bytes >= 1024 * 1024 ? QCoreApplication::translate("HttpClient", "%1 MB").arg(bytes / (1024 * 1024))
                                : QCoreApplication::translate("HttpClient", "%1 KB").arg(bytes / 1024);
}

// The reply error is about the HTTP status rather than the transfer.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // Errors in the content and server ranges come from an HTTP status that did arrive, and
    // NoError counts with them; any other error means the transfer itself failed, which finish()
    // reports as a transport failure.
    return error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

bool isAnswer(int status)
{
    // 404 and 410 are treated as definite "not found" answers rather than failures; any other
    // status becomes HttpFailure::status in finish().
    return status == 200 || status == 404 || status == 410;
}

// One request on the client's thread, from the GET to the fulfilled promise. It deletes itself
// once the reply has finished.
class PendingRequest : public QObject {
public:
    PendingRequest(QNetworkAccessManager& manager, const QUrl& url, const HttpClient::Options& options,
        std::shared_ptr<QPromise<HttpResult>> promise, std::stop_token stop, QObject* parent)
        : QObject(parent)
        , m_options(options)
        , m_promise(std::move(promise))
        , m_url(url)
    {
        QNetworkRequest request(url);
        // With this policy Qt pauses at each redirect until checkRedirect emits redirectAllowed,
        // so no hop is taken without that check.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(maximumRedirects);
        m_started.start();
        qCDebug(lcNetwork) << "GET" << url.toDisplayString();
        m_reply = manager.get(request);
        // Parenting the reply to the request ties its lifetime to this object, so deleteLater in
        // finish() frees both.
        m_reply->setParent(this);
        connect(m_reply, &QNetworkReply::redirected, this, &PendingRequest::checkRedirect);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &PendingRequest::checkHeaders);
        connect(m_reply, &QNetworkReply::readyRead, this, &PendingRequest::readBody);
        connect(m_reply, &QNetworkReply::finished, this, &PendingRequest::finish);

        m_deadline.setSingleShot(true);
        // The single-shot deadline covers the whole request, from connecting through the last body
        // byte. With the default 15000 ms the message reads "15 seconds"; the singular form is
        // used only for exactly 1.0.
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            const double seconds = double(m_options.deadline.count()) / 1000.0;
            fail(HttpFailure::timedOut,
                (seconds == 1.0 ? QCoreApplication::translate("HttpClient", "No complete answer within %1 second.")
                                : QCoreApplication::translate("HttpClient", "No complete answer within %1 seconds."))
                    .arg(seconds));
        });
        m_deadline.start(m_options.deadline);

        // Cancelling the future from any thread reaches cancel() here, on the request's own
        // thread.
        connect(&m_cancelWatcher, &QFutureWatcherBase::canceled, this, [this] { cancel(); });
        m_cancelWatcher.setFuture(m_promise->future());
        // Runs on whichever thread stops the token; the request is told on its own thread.
        m_onStop.emplace(std::move(stop),
            [this] { QMetaObject::invokeMethod(this, &PendingRequest::cancel, Qt::QueuedConnection); });
    }

    ~PendingRequest() override
    {
        // Before anything else goes: a stop arriving now waits for this, and none comes after.
        m_onStop.reset();
        // Reached when the client is destroyed mid-request. Disconnecting first keeps finish()
        // from running during abort, so the promise is fulfilled once, as cancelled.
        if (!m_finished) {
            m_failure = HttpFailure::cancelled;
            m_failureReason = QCoreApplication::translate("HttpClient", "Cancelled.");
            m_reply->disconnect(this);
            m_reply->abort();
            fulfil();
        }
    }

    void cancel() { fail(HttpFailure::cancelled, QCoreApplication::translate("HttpClient", "Cancelled.")); }

private:
    void fail(HttpFailure failure, const QString& reason)
    {
        // The first failure wins. Later timeouts, size errors or cancels are ignored, and the
        // reply's finished signal then lets finish() fulfil the promise.
        if (m_finished || m_failure != HttpFailure::none)
            return;
        m_failure = failure;
        m_failureReason = reason;
        m_reply->abort(); // finish() follows
    }

    void checkRedirect(const QUrl& target)
    {
        const QString scheme = target.scheme().toLower();
        const bool webAddress = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        // Going from https to plain http is refused even though http is otherwise allowed.
        const bool downgrade = m_url.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http");
        if (!webAddress || downgrade) {
            rejectRedirect(target);
            // Not from inside the reply's own redirect handling.
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        m_url = target;
        emit m_reply->redirectAllowed();
    }

    void rejectRedirect(const QUrl& target)
    {
        // A failure already recorded, such as a timeout, keeps its reason.
        if (m_failure != HttpFailure::none)
            return;
        m_failure = HttpFailure::redirect;
        m_failureReason = QCoreApplication::translate(
            "HttpClient", "The server redirected to %1, which is not a secure web address.")
                              .arg(target.toDisplayString());
    }

    void checkHeaders()
    {
        qint64 headerSize = 0;
        // Each header is counted as its name and value plus four bytes of separators, summed over
        // all headers.
        for (const auto& [name, value] : m_reply->rawHeaderPairs())
            headerSize += name.size() + value.size() + 4;
        if (headerSize > m_options.maximumHeaderSize) {
            fail(HttpFailure::tooLarge,
                QCoreApplication::translate("HttpClient", "The answer's headers were larger than %1.")
                    .arg(sizeText(m_options.maximumHeaderSize)));
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared Content-Length over the limit fails the request before any body is read.
        if (length.isValid() && length.toLongLong() > m_options.maximumBodySize)
            failTooLarge();
    }

    void readBody()
    {
        if (m_failure != HttpFailure::none)
            return;
        // The size check comes before reading, so m_body never exceeds the limit. For example,
        // with 4.9 MB held and 200 KB available under a 5 MB limit, the request fails without
        // reading.
        if (m_body.size() + m_reply->bytesAvailable() > m_options.maximumBodySize) {
            failTooLarge();
            return;
        }
        m_body += m_reply->readAll();
    }

    void failTooLarge()
    {
        fail(HttpFailure::tooLarge,
            QCoreApplication::translate("HttpClient", "The answer was larger than %1.")
                .arg(sizeText(m_options.maximumBodySize)));
    }

    void finish()
    {
        if (m_finished)
            return;
        // Drains any body bytes that arrived after the last readyRead.
        readBody();
        const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = m_reply->error();
        if (m_failure == HttpFailure::none) {
            const int status = statusAttribute.toInt();
            // A 3xx status together with an error means Qt refused the redirect itself, without
            // emitting redirected.
            if (status >= 300 && status < 400 && error != QNetworkReply::NoError) {
                // Qt refuses to follow a redirect to a scheme it cannot fetch before asking us.
                rejectRedirect(QUrl(QString::fromUtf8(m_reply->rawHeader("Location"))));
            } else if (!statusAttribute.isValid() || !isStatusError(error)) {
                m_failure = HttpFailure::transport;
                m_failureReason = m_reply->errorString();
                // Qt's error strings do not always end in a full stop; one is added so every
                // reason is a sentence.
                if (!m_failureReason.endsWith(QLatin1Char('.')))
                    m_failureReason += QLatin1Char('.');
            } else if (!isAnswer(statusAttribute.toInt())) {
                m_failure = HttpFailure::status;
                const QString phrase = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
                m_failureReason = QCoreApplication::translate("HttpClient", "The server answered %1%2.")
                                      .arg(statusAttribute.toInt())
                                      .arg(phrase.isEmpty() ? QString() : QLatin1Char(' ') + phrase);
            }
        }
        // The status is kept only on success, so a failed result always carries status 0.
        if (m_failure == HttpFailure::none)
            m_status = statusAttribute.toInt();
        fulfil();
        deleteLater();
    }

    void fulfil()
    {
        // Marks the request done, so the destructor and fail() do nothing further.
        m_finished = true;
        m_deadline.stop();
        if (m_failure == HttpFailure::none)
            qCDebug(lcNetwork) << m_url.toDisplayString() << "answered" << m_status << "with" << m_body.size()
                               << "bytes in" << m_started.elapsed() << "ms";
        else
            qCInfo(lcNetwork) << m_url.toDisplayString() << "failed after" << m_started.elapsed()
                              << "ms:" << m_failureReason;
        HttpResult result;
        result.failure = m_failure;
        result.failureReason = m_failureReason;
        result.status = m_status;
        // The body is kept only for 200. A 404 or 410 answer still succeeds, but with an empty
        // body.
        if (result.isOk())
            result.body = std::move(m_body);
        m_promise->addResult(std::move(result));
        m_promise->finish();
    }

    const HttpClient::Options m_options;
    std::shared_ptr<QPromise<HttpResult>> m_promise;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    int m_status = 0;
    QUrl m_url; // where the request is now, after the redirects so far
    HttpFailure m_failure = HttpFailure::none;
    QString m_failureReason;
    bool m_finished = false;
    QElapsedTimer m_started;
    QTimer m_deadline;
    QFutureWatcher<HttpResult> m_cancelWatcher;
    // Kept in an optional so the destructor can unregister the callback before any other member is
    // destroyed.
    std::optional<std::stop_callback<std::function<void()>>> m_onStop;
};

} // namespace

HttpClient::HttpClient(QObject* parent)
    : HttpClient(Options(), parent)
{ }

// The manager is created on the client thread with a blocking call, so m_manager is set before the
// constructor returns and get() can use it.
HttpClient::HttpClient(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    m_thread.setObjectName(QStringLiteral("HttpClient"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_context, [this] { m_manager = new QNetworkAccessManager(m_context); }, Qt::BlockingQueuedConnection);
}

HttpClient::~HttpClient()
{
    // Runs on the client thread and blocks until it is done. The requests are deleted before the
    // manager so that their destructors can still abort their replies. Deleting m_context then
    // deletes the manager.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // The requests first, each finishing its future as cancelled, while their manager
            // still stands.
            const QObjectList children = m_context->children();
            for (QObject* child : children) {
                if (child != m_manager)
                    delete child;
            }
            delete m_context;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QFuture<HttpResult> HttpClient::get(const QUrl& url, std::stop_token stop) const
{
    // Shared because the queued lambda and then the PendingRequest both hold the promise, and
    // QPromise cannot be copied.
    auto promise = std::make_shared<QPromise<HttpResult>>();
    promise->start();
    QFuture<HttpResult> future = promise->future();
    // A token that has already stopped gets a cancelled result at once, without any work on the
    // client thread.
    if (stop.stop_requested()) {
        promise->addResult(
            HttpResult { 0, {}, HttpFailure::cancelled, QCoreApplication::translate("HttpClient", "Cancelled.") });
        promise->finish();
        return future;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, url, promise, stop = std::move(stop)]() mutable {
            // Parenting to m_context lets the client's destructor find and delete requests that
            // are still in flight.
            new PendingRequest(*m_manager, url, m_options, std::move(promise), std::move(stop), m_context);
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace pagelark
