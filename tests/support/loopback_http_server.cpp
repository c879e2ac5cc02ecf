#include "support/loopback_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <stdexcept>
#include <utility>

namespace pagelark::test {

namespace {

// Statuses not listed get the generic phrase Status; the number itself is still sent unchanged.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Reads only the request line; headers are ignored. A line that does not split into three
// space-separated parts is rejected, and GET /a?b=1 HTTP/1.1 gives path /a and query b=1.
std::optional<HttpRequest> parseRequestHead(const QByteArray& head)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QList<QByteArray> parts = head.left(lineEnd).split(' ');
    if (parts.size() != 3)
        return std::nullopt;
    HttpRequest request;
    request.method = parts[0];
    request.target = parts[1];
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    const QUrlQuery query(QString::fromLatin1(request.query));
    // Items are percent-decoded and kept in order, duplicates included.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        request.queryItems.append({ name, value });
    return request;
}

} // namespace

// The first match wins; a missing name and an empty value both give an empty string.
QString HttpRequest::queryValue(const QString& name) const
{
    for (const auto& [key, value] : queryItems) {
        if (key == name)
            return value;
    }
    return QString();
}

QStringList HttpRequest::queryNames() const
{
    QStringList names;
    for (const auto& item : queryItems)
        names.append(item.first);
    return names;
}

HttpResponse HttpResponse::json(QByteArray body, int status)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

HttpResponse HttpResponse::notFound()
{
    return json(R"({"error": "not found"})", 404);
}

HttpResponse HttpResponse::redirect(const QByteArray& location, int status)
{
    HttpResponse response;
    response.status = status;
    response.headers = { { "Location", location } };
    return response;
}

HttpResponse HttpResponse::stalled()
{
    // Designated initializers: only the named flag is set, and every other field keeps its
    // default.
    return { .stall = true };
}

HttpResponse HttpResponse::dropped()
{
    return { .drop = true };
}

HttpResponse HttpResponse::dripping(int intervalMs, QByteArray body)
{
    HttpResponse response = json(std::move(body));
    response.dripIntervalMs = intervalMs;
    return response;
}

HttpResponse HttpResponse::headerFlood()
{
    return { .floodHeaders = true };
}

// Until setHandler is called, every request gets the JSON 404 reply.
LoopbackHttpServer::LoopbackHttpServer()
    : m_handler([](const HttpRequest&) { return HttpResponse::notFound(); })
{
    m_thread.setObjectName(QStringLiteral("LoopbackHttpServer"));
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Blocking, so m_url is set on the server thread before the check below reads it; an invalid
    // URL means listen failed.
    QMetaObject::invokeMethod(
        m_context, [this] { startServing(); }, Qt::BlockingQueuedConnection);
    if (!m_url.isValid())
        throw std::runtime_error("the loopback HTTP server could not listen");
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The context and its children, the server and any open sockets, live on the server thread and
    // are deleted there before the thread stops.
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void LoopbackHttpServer::startServing()
{
    m_server = new QTcpServer(m_context);
    // Port 0 lets the system pick a free port; on failure m_url stays invalid.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return;
    m_url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
    QObject::connect(m_server, &QTcpServer::newConnection, m_context, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(m_context);
            // A per-socket buffer held by the readyRead lambda. It collects partial reads until
            // the head is complete and is emptied after each head, so any body bytes are dropped.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                const std::optional<HttpRequest> request = parseRequestHead(buffer->left(headEnd));
                buffer->clear();
                if (!request) {
                    socket->disconnectFromHost();
                    return;
                }
                answer(socket, *request);
            });
        }
    });
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const HttpRequest& request)
{
    // The handler is copied under the lock and called without it, so it may call requests() or
    // setHandler without deadlocking on the non-recursive mutex. A concurrent setHandler affects
    // only later requests.
    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        ++m_inFlight;
        m_maximumInFlight = std::max(m_maximumInFlight, m_inFlight);
        handler = m_handler;
    }
    const HttpResponse response = handler(request);
    // Idempotent through the shared flag, because disconnected and errorOccurred can both fire for
    // one socket and m_inFlight must drop only once.
    const auto finish = [this, done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true))
            return;
        QMutexLocker lock(&m_mutex);
        --m_inFlight;
    };
    if (response.stall || response.floodHeaders) {
        // Counted as answered once the client gives up.
        QObject::connect(socket, &QTcpSocket::disconnected, m_context, finish);
        QObject::connect(socket, &QTcpSocket::errorOccurred, m_context, finish);
        if (response.floodHeaders)
            flood(socket);
        return;
    }
    if (response.drop) {
        finish();
        socket->abort();
        socket->deleteLater();
        return;
    }
    // For notFound, with no extra headers and Content-Length left on, this gives HTTP/1.1 404 Not
    // Found, then Content-Length: 22 and Connection: close, a blank line and the 22-byte body.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        bytes += name + ": " + value + "\r\n";
    if (!response.omitContentLength)
        bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += response.body;

    // The socket deletes itself on disconnect, so after delayMs it may be gone; QPointer then
    // reads null and only the count is settled.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(response.delayMs, m_context, [this, guarded, bytes, finish, drip = response.dripIntervalMs] {
        if (guarded && drip > 0) {
            // Still being answered until the last byte is out or the client leaves.
            QObject::connect(guarded, &QTcpSocket::disconnected, m_context, finish);
            QObject::connect(guarded, &QTcpSocket::errorOccurred, m_context, finish);
            this->drip(guarded, bytes, drip);
            return;
        }
        finish();
        if (!guarded)
            return;
        guarded->write(bytes);
        guarded->disconnectFromHost();
    });
}

void LoopbackHttpServer::drip(QTcpSocket* socket, const QByteArray& bytes, int intervalMs)
{
    // Parented to the socket so it is deleted with it. One byte goes out per tick: three bytes at
    // 10 ms leave at 10, 20 and 30 ms, and the disconnect comes at 40.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, sent] {
        if (*sent == bytes.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(bytes.mid((*sent)++, 1));
    });
    timer->start(intervalMs);
}

void LoopbackHttpServer::flood(QTcpSocket* socket)
{
    // Refilled whenever the last chunk has gone out, so the client sees headers arrive as fast
    // as it reads them, for as long as it keeps the connection.
    const QByteArray line = "X-Flood: " + QByteArray(1000, 'f') + "\r\n";
    // 64 header lines of about 1 KB each with no blank line, so the head never ends.
    const QByteArray chunk = line.repeated(64);
    socket->write("HTTP/1.1 200 OK\r\n" + chunk);
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            socket->write(chunk);
    });
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

QList<HttpRequest> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<HttpRequest> LoopbackHttpServer::requests(const QByteArray& path) const
{
    QList<HttpRequest> matching;
    // Filters a locked copy of the log; path excludes the query string.
    for (const HttpRequest& request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void LoopbackHttpServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

int LoopbackHttpServer::inFlight() const
{
    QMutexLocker lock(&m_mutex);
    return m_inFlight;
}

int LoopbackHttpServer::maximumInFlight() const
{
    QMutexLocker lock(&m_mutex);
    return m_maximumInFlight;
}

void LoopbackHttpServer::resetMaximumInFlight()
{
    QMutexLocker lock(&m_mutex);
    // Restarts from the current count, not zero, so requests still open keep counting toward the
    // next maximum.
    m_maximumInFlight = m_inFlight;
}

QUrl LoopbackHttpServer::closedPortUrl()
{
    // Listens on a free port and closes it at once, giving a URL that nothing answers on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace pagelark::test
