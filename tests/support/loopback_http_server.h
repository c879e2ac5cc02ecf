#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace pagelark::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    QByteArray path;
    QByteArray query; // still percent-encoded
    QList<QPair<QString, QString>> queryItems; // decoded, in order

    QString queryValue(const QString& name) const;
    QStringList queryNames() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers = { { "Content-Type", "application/json" } };
    int delayMs = 0;
    bool stall = false; // read the request, never answer
    bool drop = false; // read the request, then close the connection without a word
    bool omitContentLength = false; // the body then ends when the connection closes
    int dripIntervalMs = 0; // when set, the answer goes out one byte per interval
    bool floodHeaders = false; // after the status line, header lines without end

    static HttpResponse json(QByteArray body, int status = 200);
    static HttpResponse notFound();
    static HttpResponse redirect(const QByteArray& location, int status = 302);
    static HttpResponse stalled();
    static HttpResponse dropped();
    static HttpResponse dripping(int intervalMs, QByteArray body = QByteArray(1000, ' '));
    static HttpResponse headerFlood();
};

// A small HTTP/1.1 server on 127.0.0.1 for the online-service tests. It runs on its own thread,
// so a test may block on a request; answers come from a handler (404 by default), every request
// is recorded, and the number of requests being answered at once is tracked.
class LoopbackHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    QUrl url() const { return m_url; }
    void setHandler(Handler handler);

    QList<HttpRequest> requests() const;
    QList<HttpRequest> requests(const QByteArray& path) const;
    void clearRequests();
    int inFlight() const; // requests read and not yet answered (a stalled one until the client leaves)
    int maximumInFlight() const;
    void resetMaximumInFlight();

    // An address on 127.0.0.1 where nothing listens.
    static QUrl closedPortUrl();

private:
    void startServing();
    void answer(QTcpSocket* socket, const HttpRequest& request);
    void drip(QTcpSocket* socket, const QByteArray& bytes, int intervalMs);
    void flood(QTcpSocket* socket);

    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread; owns the server and the sockets
    QTcpServer* m_server = nullptr;
    QUrl m_url;

    mutable QMutex m_mutex;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    int m_inFlight = 0;
    int m_maximumInFlight = 0;
};

} // namespace pagelark::test
