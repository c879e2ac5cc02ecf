/*
 * Tests HttpClient against a LoopbackHttpServer whose handler maps each request path to a canned
 * response, and checks how the client sorts each answer into the failure, status, failureReason
 * and body of an HttpResult. The fixture's get helper resolves a path against the server's URL and
 * blocks on the future the client returns. The later tests use stalled or dripping responses
 * together with the server's inFlight count. They show that the deadline, cancelling the future,
 * stopping a std::stop_token and destroying the client each end a request whose connection is
 * still open.
 */
#include "platform/http_client.h"

#include "support/loopback_http_server.h"
#include "support/temp_profile.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stop_token>

using namespace pagelark;
using test::HttpRequest;
using test::HttpResponse;
using test::LoopbackHttpServer;

namespace {

using namespace std::chrono_literals;

// 64 KiB, passed as the client's body limit so that one array can serve both the body that fits
// exactly and the body one byte over; it matches the "64 KB" in the expected failure text.
constexpr qint64 bodyLimit = 64 * 1024;

class HttpClientTest : public testing::Test {
protected:
    // Resolves the path against the server's base URL, so "/ok" becomes that URL with path /ok.
    // result() blocks until the request finishes, so each case runs one at a time.
    HttpResult get(const HttpClient& client, const char* path)
    {
        return client.get(server.url().resolved(QUrl(QLatin1String(path)))).result();
    }

    // Each test installs its handler on this server before making any request; the server lives as
    // long as the fixture.
    LoopbackHttpServer server;
};

} // namespace

TEST_F(HttpClientTest, onlyAComplete200WithinTheLimitsIsABody)
{
    // 65537 bytes. left(bodyLimit) gives 65536 bytes for /at-limit, while the whole array is one
    // byte too many.
    const QByteArray big(bodyLimit + 1, 'x');
    // Forty padding headers of 1000 bytes each make a head of more than 40,000 bytes, so
    // /big-headers expects tooLarge even though its body is only "{}".
    QList<QPair<QByteArray, QByteArray>> manyHeaders;
    for (int i = 0; i < 40; ++i)
        manyHeaders.append({ "X-Padding-" + QByteArray::number(i), QByteArray(1000, 'h') });
    server.setHandler([&](const HttpRequest& request) -> HttpResponse {
        const QByteArray path = request.path;
        if (path == "/ok")
            return HttpResponse::json("{}");
        if (path == "/moved")
            return HttpResponse::redirect("/ok");
        if (path == "/to-file")
            return HttpResponse::redirect("file:///etc/passwd");
        if (path == "/to-ftp")
            return HttpResponse::redirect("ftp://127.0.0.1/x");
        // "/hop" has an empty mid(4), which toInt reads as 0, so it redirects to /hop1, /hop1
        // redirects to /hop2, and so on; the chain never ends.
        if (path.startsWith("/hop"))
            return HttpResponse::redirect("/hop" + QByteArray::number(path.mid(4).toInt() + 1));
        if (path == "/gone")
            return HttpResponse::json("{}", 410);
        if (path == "/busy")
            return HttpResponse::json("{}", 429);
        if (path == "/broken")
            return HttpResponse::json("{}", 500);
        if (path == "/unavailable")
            return HttpResponse::json("{}", 503);
        if (path == "/forbidden")
            return HttpResponse::json("{}", 403);
        if (path == "/at-limit")
            return HttpResponse::json(big.left(bodyLimit));
        if (path == "/too-big")
            return HttpResponse::json(big);
        if (path == "/too-big-unannounced") {
            HttpResponse response = HttpResponse::json(big);
            response.omitContentLength = true;
            return response;
        }
        if (path == "/big-headers") {
            HttpResponse response = HttpResponse::json("{}");
            response.headers += manyHeaders;
            return response;
        }
        if (path == "/dropped")
            return HttpResponse::dropped();
        if (path == "/stall")
            return HttpResponse::stalled();
        return HttpResponse::notFound();
    });
    // A 3-second deadline is what turns /stall into timedOut. The other two values are the body
    // limit and 32 KiB.
    HttpClient client({ 3s, bodyLimit, 32 * 1024 });

    struct Case {
        const char* path;
        HttpFailure failure;
        int status;
    };
    // The expected status is 0 whenever a failure is expected. 404 and 410 count as answers
    // without failure, while 429, 500, 503 and 403 count as status failures.
    const Case cases[] = {
        { "/ok", HttpFailure::none, 200 },
        { "/moved", HttpFailure::none, 200 },
        { "/at-limit", HttpFailure::none, 200 },
        // "There is no such thing" is an answer.
        { "/missing", HttpFailure::none, 404 },
        { "/gone", HttpFailure::none, 410 },
        { "/busy", HttpFailure::status, 0 },
        { "/broken", HttpFailure::status, 0 },
        { "/unavailable", HttpFailure::status, 0 },
        { "/forbidden", HttpFailure::status, 0 },
        { "/too-big", HttpFailure::tooLarge, 0 },
        { "/too-big-unannounced", HttpFailure::tooLarge, 0 },
        { "/big-headers", HttpFailure::tooLarge, 0 },
        { "/to-file", HttpFailure::redirect, 0 },
        { "/to-ftp", HttpFailure::redirect, 0 },
        { "/dropped", HttpFailure::transport, 0 },
        { "/stall", HttpFailure::timedOut, 0 },
    };
    // Each case checks four things together: the failure kind, the status, that a reason is
    // present exactly when there is a failure, and that a body is present exactly for a 200.
    for (const Case& c : cases) {
        const HttpResult result = get(client, c.path);
        EXPECT_EQ(result.failure, c.failure) << c.path << ": " << result.failureReason.toStdString();
        EXPECT_EQ(result.status, c.status) << c.path;
        EXPECT_EQ(result.failureReason.isEmpty(), c.failure == HttpFailure::none) << c.path;
        // The /gone handler sends "{}" with 410, yet its body is expected to be empty, so only a
        // 200 keeps its body.
        EXPECT_EQ(result.body.isEmpty(), c.status != 200) << c.path;
    }
    EXPECT_EQ(get(client, "/at-limit").body, big.left(bodyLimit));
    EXPECT_TRUE(get(client, "/hop").failed()); // redirects without end
    EXPECT_EQ(get(client, "/busy").failureReason, QStringLiteral("The server answered 429 Too Many Requests."));
    EXPECT_EQ(get(client, "/too-big").failureReason, QStringLiteral("The answer was larger than 64 KB."));
    // Nothing listens on this URL, so the connect itself fails; that counts as transport, not as a
    // status failure.
    const HttpResult refused = client.get(LoopbackHttpServer::closedPortUrl()).result();
    EXPECT_EQ(refused.failure, HttpFailure::transport);
    EXPECT_EQ(refused.failureReason, QStringLiteral("Connection refused."));
    // The file: redirect must not lead to a request for /etc/passwd on the loopback server.
    EXPECT_TRUE(server.requests("/etc/passwd").isEmpty());
}

// The deadline is for the whole request: a server that keeps sending a byte now and then, or
// headers without end, is cut off when it runs out. (Qt 6.4 reads a header block without limit
// and, against a server that floods it, keeps reading after the abort; only the dripping
// connection is known to be closed.)
TEST_F(HttpClientTest, theDeadlineEndsSlowAndEndlessAnswers)
{
    // Every path except /flood drips, including the plain server URL used at the end of the test.
    server.setHandler([](const HttpRequest& request) {
        if (request.path == "/flood")
            return HttpResponse::headerFlood();
        // About 150 bytes of head and body at one byte per 20 ms: three seconds in all.
        return HttpResponse::dripping(20, QByteArray(60, ' '));
    });
    // A 1-second deadline against roughly three seconds of dripping. The failure text uses the
    // singular "1 second".
    const HttpClient client({ 1s, bodyLimit, 32 * 1024 });
    for (const char* path : { "/drip", "/flood" }) {
        const HttpResult result = get(client, path);
        EXPECT_EQ(result.failure, HttpFailure::timedOut) << path;
        EXPECT_EQ(result.failureReason, QStringLiteral("No complete answer within 1 second.")) << path;
        if (QByteArray(path) == "/drip") {
            // If inFlight drops to zero, the client closed the dripping socket when the deadline
            // passed, rather than only giving up on the future.
            EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; })) << "the connection is closed";
        }
    }
    // Given the time, the same dripping answer is complete.
    EXPECT_TRUE(HttpClient({ 30s, bodyLimit, 32 * 1024 }).get(server.url()).result().isOk());
}

TEST_F(HttpClientTest, cancellingTheFutureOrStoppingTheTokenAbortsTheRequest)
{
    server.setHandler([](const HttpRequest&) { return HttpResponse::stalled(); });
    // A stalled server never answers, so any early end must come from cancelling the future or
    // stopping the token.
    const HttpClient client; // the full deadline: only cancellation can end these early

    QFuture<HttpResult> cancelled = client.get(server.url());
    // Waiting until the server holds the request makes sure the cancel interrupts an open
    // connection rather than a request that has not been sent yet.
    ASSERT_TRUE(test::waitFor([&] { return server.inFlight() == 1; }));
    cancelled.cancel();
    EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; }, 5000));
    cancelled.waitForFinished();
    // A cancelled QFuture carries no result, unlike the stop-token path, which delivers a result
    // whose failure is cancelled.
    EXPECT_EQ(cancelled.resultCount(), 0);

    std::stop_source stop;
    // Only this request is tied to the stop source; the stopper thread triggers it once the
    // request has reached the server.
    QFuture<HttpResult> stopped = client.get(server.url(), stop.get_token());
    ASSERT_TRUE(test::waitFor([&] { return server.inFlight() == 1; }));
    // From another thread, as a caller would.
    std::unique_ptr<QThread> stopper(QThread::create([&stop] { stop.request_stop(); }));
    stopper->start();
    // result() blocks until the client notices the stop that was requested from the other thread.
    EXPECT_EQ(stopped.result().failure, HttpFailure::cancelled);
    // The thread is joined before the unique_ptr destroys its QThread, because a QThread must not
    // be destroyed while it is still running.
    stopper->wait();
    EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; }, 5000));

    // A token stopped beforehand sends nothing at all.
    const qsizetype sent = server.requests().size();
    // The same stop source already had request_stop called, so this token is stopped before get is
    // even called.
    EXPECT_EQ(client.get(server.url(), stop.get_token()).result().failure, HttpFailure::cancelled);
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(HttpClientTest, destroyingTheClientEndsWhatIsInFlight)
{
    server.setHandler([](const HttpRequest&) { return HttpResponse::stalled(); });
    // Declared outside the block so the future outlives the client.
    QFuture<HttpResult> pending;
    {
        const HttpClient client;
        pending = client.get(server.url());
        ASSERT_TRUE(test::waitFor([&] { return server.inFlight() == 1; }));
    }
    // This is checked right after the block with no waiting, so the client's destructor must
    // finish the future before it returns.
    ASSERT_TRUE(pending.isFinished());
    EXPECT_EQ(pending.result().failure, HttpFailure::cancelled);
    EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; }, 5000));
}
