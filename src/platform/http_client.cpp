#include "platform/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace pagelark {

namespace {

constexpr int cancelPollIntervalMs = 20;

} // namespace

std::optional<QByteArray> HttpClient::get(const QUrl& url, const CancelCheck& isCancelled) const
{
    if (isCancelled && isCancelled())
        return std::nullopt;

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_options.timeoutMs);

    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool failed = false;
    const qint64 limit = m_options.maximumBodySize;

    const auto abortWith = [&failed, reply] {
        failed = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            abortWith();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
        if (failed)
            return;
        if (body.size() + reply->bytesAvailable() > limit) {
            abortWith();
            return;
        }
        body += reply->readAll();
    });

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelPoll;
    if (isCancelled) {
        QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
            if (isCancelled())
                abortWith();
        });
        cancelPoll.start(cancelPollIntervalMs);
    }
    if (!reply->isFinished())
        loop.exec();
    cancelPoll.stop();

    std::optional<QByteArray> result;
    if (!failed && reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
        if (body.size() + reply->bytesAvailable() <= limit) {
            body += reply->readAll();
            result = std::move(body);
        }
    }
    reply->disconnect();
    delete reply;
    return result;
}

QFuture<std::optional<QByteArray>> HttpClient::fetch(const QUrl& url) const
{
    const HttpClient client = *this;
    return QtConcurrent::run([client, url](QPromise<std::optional<QByteArray>>& promise) {
        std::optional<QByteArray> body = client.get(url, [&promise] { return promise.isCanceled(); });
        promise.addResult(std::move(body));
    });
}

} // namespace pagelark
