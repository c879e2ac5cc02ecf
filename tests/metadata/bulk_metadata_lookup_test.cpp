/*
 * Drives BulkMetadataLookup against a loopback HTTP server that answers for both metadata
 * services, with a real MetadataCacheStore in a temporary folder. The fixture's handler answers
 * each search with one volume after an optional delay, or with not-found for titles starting with
 * "Unknown". Tests start a run, poll until isRunning turns false, and then read the summary,
 * counters, server request log and cache. Together they pin down the concurrency cap, progress
 * signals, cancellation, cache reuse, failure handling and tearing down a running lookup.
 */
#include "metadata/bulk_metadata_lookup.h"

#include "metadata/metadata_cache_store.h"
#include "support/loopback_http_server.h"
#include "support/temp_profile.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace pagelark;
using test::HttpRequest;
using test::HttpResponse;
using test::LoopbackHttpServer;

namespace {

const QByteArray googleVolume = R"({"items": [{"volumeInfo": {"publisher": "Online House", "pageCount": 300}}]})";

class BulkLookupTest : public testing::Test {
protected:
    // Every Google Books search answers after `delayMs`; titles starting with "Unknown" find nothing.
    void serveSlowly(int delayMs)
    {
        // The q query parameter is matched, so a title search for a book named "Unknown …" gets
        // not-found from either service URL.
        server.setHandler([delayMs](const HttpRequest& request) {
            HttpResponse response
                = request.queryValue(QStringLiteral("q")).startsWith(QStringLiteral("intitle:\"Unknown"))
                ? HttpResponse::notFound()
                : HttpResponse::json(googleVolume);
            response.delayMs = delayMs;
            return response;
        });
    }

    static QList<Book> books(int count, const QString& prefix = QStringLiteral("Book"))
    {
        QList<Book> list;
        for (int i = 0; i < count; ++i) {
            Book b;
            b.assetId = QStringLiteral("%1-%2").arg(prefix).arg(i);
            b.title = QStringLiteral("%1 %2").arg(prefix).arg(i);
            list.append(b);
        }
        return list;
    }

    // Polls isRunning until it turns false; a false result means the run did not end within the
    // timeout.
    bool waitUntilFinished(int timeoutMs = 20000)
    {
        return test::waitFor([this] { return !lookup.isRunning(); }, timeoutMs);
    }

    // A whole run; its summary, or nothing when it did not end.
    QString runOver(const QList<Book>& library, CacheUse cacheUse = CacheUse::answer)
    {
        lookup.start(library, cacheUse);
        return waitUntilFinished() ? lookup.lastRunSummary() : QString();
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    HttpClient client;
    MetadataCacheStore cache { dir.filePath(QStringLiteral("MetadataCache.json")) };
    // Both service base URLs point at the one server, so its request log and in-flight counts
    // cover all lookup traffic. Members are built in declaration order, so the cache path and
    // server URL exist before the lookup, and the lookup is destroyed first.
    BulkMetadataLookup lookup { cache, BookMetadataService(client, { server.url(), server.url() }) };
};

} // namespace

TEST_F(BulkLookupTest, emptyListOrARunningLookupIgnoresStart)
{
    QSignalSpy running(&lookup, &BulkMetadataLookup::isRunningChanged);
    // An empty list neither starts a run nor emits isRunningChanged, and it leaves the summary
    // empty.
    lookup.start({});
    EXPECT_FALSE(lookup.isRunning());
    EXPECT_EQ(running.count(), 0);
    EXPECT_TRUE(lookup.lastRunSummary().isEmpty());

    serveSlowly(20);
    lookup.start(books(3));
    EXPECT_TRUE(lookup.isRunning());
    EXPECT_EQ(lookup.total(), 3);
    // A start during a run is ignored, so total stays at the first list's 3.
    lookup.start(books(10, QStringLiteral("Other")));
    EXPECT_EQ(lookup.total(), 3);
    ASSERT_TRUE(waitUntilFinished());
    EXPECT_EQ(lookup.lastRunSummary(), QStringLiteral("Found metadata for 3 of 3 books"));

    // An empty start after a finished run keeps the old summary; the three requests show that the
    // ignored list of ten sent nothing.
    lookup.start({});
    EXPECT_EQ(lookup.lastRunSummary(), QStringLiteral("Found metadata for 3 of 3 books"));
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(BulkLookupTest, keepsAtMostFourResolutionsInFlight)
{
    // Slow enough that the resolutions started together overlap even on a loaded machine.
    serveSlowly(200);
    // With fewer books than the cap, all three run together, so the peak in flight equals the book
    // count.
    lookup.start(books(3, QStringLiteral("Small")));
    ASSERT_TRUE(waitUntilFinished());
    EXPECT_EQ(server.maximumInFlight(), 3);

    server.resetMaximumInFlight();
    server.clearRequests();
    QList<Book> library = books(7);
    library += books(3, QStringLiteral("Unknown"));
    QList<int> progress;
    bool changedOnMainThread = true;
    // Each completedChanged is recorded with its value and with whether it arrived on the main
    // thread, to check that progress is reported in order there.
    QObject::connect(&lookup, &BulkMetadataLookup::completedChanged, [&] {
        progress.append(lookup.completed());
        changedOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    lookup.start(library);
    ASSERT_TRUE(waitUntilFinished());
    EXPECT_EQ(server.maximumInFlight(), BulkMetadataLookup::maxConcurrent);
    EXPECT_TRUE(changedOnMainThread);
    // Progress starts at 0 when the run begins and then rises by one per book, unknown ones
    // included.
    EXPECT_EQ(progress, (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ(lookup.completed(), 10);
    EXPECT_EQ(lookup.total(), 10);
    // Unknown books ask Google Books and then Open Library.
    EXPECT_EQ(server.requests().size(), 7 + 3 * 2);
    // Books without metadata count as completed but not as found.
    EXPECT_EQ(lookup.lastRunSummary(), QStringLiteral("Found metadata for 7 of 10 books"));
}

TEST_F(BulkLookupTest, cachedBooksFinishAtOnceAndASecondRunStartsAfresh)
{
    serveSlowly(0);
    QList<Book> library = books(5);
    library += books(2, QStringLiteral("Unknown"));
    lookup.start(library);
    ASSERT_TRUE(waitUntilFinished());
    EXPECT_EQ(lookup.lastRunSummary(), QStringLiteral("Found metadata for 5 of 7 books"));
    const qsizetype requestsAfterFirstRun = server.requests().size();

    QSignalSpy summary(&lookup, &BulkMetadataLookup::lastRunSummaryChanged);
    QSignalSpy completed(&lookup, &BulkMetadataLookup::completedChanged);
    // The second start clears the summary and resets completed before any answer arrives.
    lookup.start(library);
    EXPECT_TRUE(lookup.lastRunSummary().isEmpty());
    EXPECT_EQ(lookup.completed(), 0);
    ASSERT_TRUE(waitUntilFinished());
    // Cached records without content still count as done, not as found.
    EXPECT_EQ(lookup.lastRunSummary(), QStringLiteral("Found metadata for 5 of 7 books"));
    // Every book, including the two with empty records, is answered from the cache, so no request
    // reaches the server.
    EXPECT_EQ(server.requests().size(), requestsAfterFirstRun);
    // Two summary changes, cleared at start and set at the end; eight completion changes, the
    // reset to 0 plus one for each of the seven books.
    EXPECT_EQ(summary.count(), 2);
    EXPECT_EQ(completed.count(), 8);
}

TEST_F(BulkLookupTest, cancellingLetsTheResolutionsInFlightFinishAndCount)
{
    serveSlowly(150);
    const QList<Book> library = books(30);
    // The cancel is issued from inside the completion signal once seven books are done.
    QObject::connect(&lookup, &BulkMetadataLookup::completedChanged, [this] {
        if (lookup.completed() == 7)
            lookup.cancel();
    });
    lookup.start(library);
    ASSERT_TRUE(waitUntilFinished());
    // Resolutions already started when the cancel arrives still finish and count toward completed,
    // which gives 11; none after them start.
    EXPECT_EQ(lookup.lastRunSummary(), QStringLiteral("Cancelled after 11 of 30 books"));
    EXPECT_EQ(lookup.completed(), 11);
    EXPECT_LE(server.requests().size(), 11); // the last ones may be cancelled before they are sent
    // The cache is drained with waitUntilIdle before its count is read.
    cache.waitUntilIdle();
    // Books finished before the cancel are cached; the ones never started are not.
    EXPECT_GE(cache.count(), 7);
    for (qsizetype i = 11; i < library.size(); ++i)
        EXPECT_FALSE(cache.cachedMetadata(library[i].assetId)) << i;
}

TEST_F(BulkLookupTest, failedLookupsAreCountedNotCachedAndAskedAgain)
{
    const QList<Book> library = books(6);
    const QList<std::pair<const char*, HttpResponse>> failures = {
        { "429", HttpResponse::json("{}", 429) },
        { "503", HttpResponse::json("{}", 503) },
        { "dropped", HttpResponse::dropped() },
    };
    // Rate limiting, a server error and a dropped connection each fail every book. The reason
    // names the first service asked, and nothing is cached, so a later run asks again.
    for (const auto& [name, failure] : failures) {
        server.setHandler([failure](const HttpRequest&) { return failure; });
        EXPECT_EQ(runOver(library), QStringLiteral("Found metadata for 0 of 6 books; 6 could not be looked up"))
            << name;
        EXPECT_EQ(lookup.failed(), 6) << name;
        EXPECT_TRUE(lookup.failureReason().startsWith(QStringLiteral("Google Books: "))) << name;
        cache.waitUntilIdle();
        EXPECT_EQ(cache.count(), 0) << name;
    }

    // Once the server answers, the same six books are looked up afresh, and the previous run's
    // failure count and reason are cleared.
    serveSlowly(0);
    EXPECT_EQ(runOver(library), QStringLiteral("Found metadata for 6 of 6 books"));
    EXPECT_EQ(lookup.failed(), 0);
    EXPECT_TRUE(lookup.failureReason().isEmpty());
    cache.waitUntilIdle();
    EXPECT_EQ(cache.count(), 6);
}

TEST_F(BulkLookupTest, retryingLooksUpOnlyTheBooksWithoutMetadata)
{
    serveSlowly(0);
    const QList<Book> library = books(3) + books(2, QStringLiteral("Unknown"));
    EXPECT_EQ(runOver(library), QStringLiteral("Found metadata for 3 of 5 books"));
    server.clearRequests();

    // The services now know the two books.
    server.setHandler([](const HttpRequest&) { return HttpResponse::json(googleVolume); });
    // With the default cache use, the empty records of the two unknown books count as answers, so
    // no request is sent.
    EXPECT_EQ(runOver(library), QStringLiteral("Found metadata for 3 of 5 books"));
    EXPECT_TRUE(server.requests().isEmpty());
    // retryEmpty asks the services again only for books whose cached record has no content; the
    // query check shows that just the two unknown titles went out.
    EXPECT_EQ(runOver(library, CacheUse::retryEmpty), QStringLiteral("Found metadata for 5 of 5 books"));
    ASSERT_EQ(server.requests().size(), 2);
    for (const HttpRequest& request : server.requests())
        EXPECT_TRUE(request.queryValue(QStringLiteral("q")).startsWith(QStringLiteral("intitle:\"Unknown")));
}

TEST(BulkLookupLifetime, destroyingARunningLookupWaitsForItsResolutions)
{
    QTemporaryDir dir;
    LoopbackHttpServer server;
    // Stalled responses never complete, so the requests the cap allows stay open while the lookup
    // is destroyed.
    server.setHandler([](const HttpRequest&) { return HttpResponse::stalled(); });
    HttpClient client;
    MetadataCacheStore cache(dir.filePath(QStringLiteral("MetadataCache.json")));
    {
        BulkMetadataLookup lookup(cache, BookMetadataService(client, { server.url(), server.url() }));
        Book b;
        b.assetId = QStringLiteral("A");
        b.title = QStringLiteral("T");
        // Five copies of one book: four start at once, and the fifth waits for a free slot.
        lookup.start({ b, b, b, b, b });
        ASSERT_TRUE(test::waitFor([&] { return server.requests().size() == 4; }));
    }
    // After destruction the count is still four, so the queued fifth book never started, and the
    // server then sees its open requests end.
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; }));
    cache.waitUntilIdle();
    // No resolution finished with an answer, so the cache stays empty.
    EXPECT_EQ(cache.count(), 0);
}
