/*
 * Tests the metadata resolver, which builds a book's record in layers: the library's own ISBN and
 * language first, then the EPUB package document, then online lookups by ISBN and by title and
 * author. Results are kept in a MetadataCacheStore. The fixture runs a loopback HTTP server that
 * stands in for both online services, and an HTTP client and cache file in a temporary folder.
 * Each test resolves books through resolveMetadata, then checks the record, its source list, the
 * requests the server saw and what the cache holds. Cache writes finish in the background, so
 * tests call waitUntilIdle before reading the cache or its file.
 */
#include "metadata/metadata_resolver.h"

#include "metadata/metadata_cache_store.h"
#include "support/epub_folder.h"
#include "support/loopback_http_server.h"
#include "support/temp_profile.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

using namespace pagelark;
using test::HttpRequest;
using test::HttpResponse;
using test::LoopbackHttpServer;

namespace {

// Canned Google Books answer that fills publisher, date, description, page count, subjects and a
// plain-http cover link.
const QByteArray googleVolume = R"({"items": [{"volumeInfo": {"publisher": "Online House",
    "publishedDate": "2011", "description": "From the web.", "pageCount": 300, "categories": ["Web"],
    "imageLinks": {"thumbnail": "http://covers.example/1.jpg"}}}]})";

// A package that gives publisher, date, description and a subject but no page count.
const QByteArray completePackage = test::packageDocument(QStringLiteral(R"(
    <dc:publisher>Package House</dc:publisher>
    <dc:date>1999-04-01</dc:date>
    <dc:description>From the package.</dc:description>
    <dc:subject>Local</dc:subject>)"));

class ResolverTest : public testing::Test {
protected:
    // Every test starts with Google answering the canned volume and every other path answering
    // 404, unless it installs its own handler.
    void SetUp() override { serveGoogle(HttpResponse::json(googleVolume)); }

    void serveGoogle(HttpResponse google, HttpResponse openLibrary = HttpResponse::notFound())
    {
        // The handler captures copies of both responses. Only the Google volumes path gets the
        // first one; every other path, including the Open Library lookup, gets the second.
        server.setHandler([google, openLibrary](const HttpRequest& request) {
            return request.path == "/books/v1/volumes" ? google : openLibrary;
        });
    }

    // Both services point at the same loopback server, and the handler tells them apart by path.
    BookMetadataService service() { return BookMetadataService(client, { server.url(), server.url() }); }

    MetadataResolution resolution(const Book& book, CacheUse cacheUse = CacheUse::answer)
    {
        // result() blocks until the resolution's future has finished.
        return resolveMetadata(book, cacheUse, cache, service()).result();
    }
    BookMetadata resolve(const Book& book, CacheUse cacheUse = CacheUse::answer)
    {
        return resolution(book, cacheUse).metadata;
    }

    Book book(const QString& assetId, const QString& title = QStringLiteral("Moby Dick")) const
    {
        Book b;
        b.assetId = assetId;
        b.title = title;
        b.author = QStringLiteral("Herman Melville");
        return b;
    }

    // Writes an unpacked EPUB folder around the given package document and returns its path, for
    // use as Book::path.
    QString epubFolder(const QString& name, const QByteArray& package)
    {
        const QString folder = dir.filePath(name);
        test::writeEpubFolder(folder, package);
        return folder;
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    HttpClient client { { std::chrono::seconds(1) } };
    // Declared after dir because its initializer calls dir.filePath; reordering the members would
    // use the folder before it exists.
    MetadataCacheStore cache { dir.filePath(QStringLiteral("MetadataCache.json")) };
};

} // namespace

// Publisher, date, description and page count are all required, and subjects or a cover cannot
// stand in for any of them.
TEST(MetadataResolver, completenessNeedsPublisherDateDescriptionAndPageCount)
{
    BookMetadata m;
    m.publisher = QStringLiteral("P");
    m.publishedDate = QStringLiteral("2000");
    m.bookDescription = QStringLiteral("D");
    EXPECT_FALSE(isComplete(m));
    m.pageCount = 10;
    EXPECT_TRUE(isComplete(m));
    m.publisher.reset();
    m.subjects = { QStringLiteral("S") };
    m.coverURL = QStringLiteral("c");
    EXPECT_FALSE(isComplete(m));
}

// Hyphens are stripped from the library's urn:isbn id, and that ISBN beats the package's
// identifier. The library language beats the package's, and each later layer only fills fields
// still empty.
TEST_F(ResolverTest, libraryIsbnWinsAndEachLayerFillsOnlyWhatIsMissing)
{
    Book b = book(QStringLiteral("A"));
    b.epubId = QStringLiteral("urn:isbn:978-0-306-40615-7");
    b.language = QStringLiteral("en");
    b.path = epubFolder(QStringLiteral("a.epub"), test::packageDocument(QStringLiteral(R"(
    <dc:identifier opf:scheme="ISBN">9781234567897</dc:identifier>
    <dc:publisher>Package House</dc:publisher>
    <dc:date>1999</dc:date>
    <dc:description>From the package.</dc:description>
    <dc:language>fr</dc:language>)")));
    const BookMetadata m = resolve(b);
    EXPECT_EQ(m.isbn, QStringLiteral("9780306406157"));
    EXPECT_EQ(m.language, QStringLiteral("en"));
    EXPECT_EQ(m.publisher, QStringLiteral("Package House"));
    EXPECT_EQ(m.publishedDate, QStringLiteral("1999"));
    // A package never gives a page count, so the lookup by ISBN still runs for it.
    EXPECT_EQ(m.pageCount, 300);
    EXPECT_EQ(m.subjects, QStringList { QStringLiteral("Web") });
    // Sources are listed in the order the layers contributed.
    EXPECT_EQ(m.sources, (QStringList { libraryISBNSource, epubFileSource, onlineByISBNSource }));
    ASSERT_EQ(server.requests().size(), 1);
    // Only one request is made, because the ISBN lookup answered; it carries the library ISBN in
    // normalized form.
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("q")), QStringLiteral("isbn:9780306406157"));
}

// A UUID epubId yields no ISBN, so the online step searches by title and author.
TEST_F(ResolverTest, withoutAnIsbnTheTitleSearchRunsAfterAGenerousPackage)
{
    Book b = book(QStringLiteral("B"));
    b.epubId = QStringLiteral("urn:uuid:0f0e6a2c-8d5e-4b43-9b1e-6a2c8d5e4b43");
    b.path = epubFolder(QStringLiteral("b.epub"), completePackage);
    const BookMetadata m = resolve(b);
    EXPECT_FALSE(m.isbn); // a UUID is no ISBN
    EXPECT_EQ(m.sources, (QStringList { epubFileSource, onlineByTitleAuthorSource }));
    EXPECT_EQ(m.publisher, QStringLiteral("Package House"));
    EXPECT_EQ(m.pageCount, 300);
    // The package's subject was already present, so the online "Web" subject does not replace it;
    // page count, which the package lacked, comes from online.
    EXPECT_EQ(m.subjects, QStringList { QStringLiteral("Local") });
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("q")),
        QStringLiteral("intitle:\"Moby Dick\" inauthor:\"Herman Melville\""));
}

// Google answers only title searches here, so the ISBN lookup finds nothing there or at Open
// Library before the title search succeeds.
TEST_F(ResolverTest, isbnLookupThatFindsNothingFallsBackToTitleAndAuthor)
{
    server.setHandler([](const HttpRequest& request) {
        if (request.path == "/books/v1/volumes" && request.queryValue(QStringLiteral("q")).startsWith("intitle:"))
            return HttpResponse::json(googleVolume);
        return HttpResponse::notFound();
    });
    Book b = book(QStringLiteral("C"));
    b.epubId = QStringLiteral("9780306406157");
    const BookMetadata m = resolve(b);
    EXPECT_EQ(m.sources, (QStringList { libraryISBNSource, onlineByTitleAuthorSource }));
    EXPECT_EQ(m.publisher, QStringLiteral("Online House"));
    // The plain-http cover link from the answer comes back as https.
    EXPECT_EQ(m.coverURL, QStringLiteral("https://covers.example/1.jpg"));
    QList<QByteArray> paths;
    for (const HttpRequest& request : server.requests())
        paths.append(request.path);
    // The fallback order is Google by ISBN, then Open Library's /api/books, then Google by title
    // and author.
    EXPECT_EQ(paths, (QList<QByteArray> { "/books/v1/volumes", "/api/books", "/books/v1/volumes" }));
}

TEST_F(ResolverTest, everyResultIsCachedAndAnsweredFromTheCacheAfterwards)
{
    // A book titled missingBookDataTitle is resolved without any request, yet still gets a fetch
    // date and is cached as an empty record.
    Book placeholder = book(QStringLiteral("P"), missingBookDataTitle);
    const BookMetadata first = resolve(placeholder);
    EXPECT_FALSE(first.hasContent());
    EXPECT_TRUE(first.fetchDate);
    EXPECT_TRUE(server.requests().isEmpty());
    cache.waitUntilIdle();
    EXPECT_EQ(cache.cachedMetadata(QStringLiteral("P")), first);
    EXPECT_EQ(resolve(placeholder), first);

    // With no title, only the library language is filled; no lookup runs and no source is listed,
    // but the record is still cached.
    Book languageOnly = book(QStringLiteral("L"), QString());
    languageOnly.language = QStringLiteral("de");
    const BookMetadata language = resolve(languageOnly);
    EXPECT_EQ(language.language, QStringLiteral("de"));
    EXPECT_TRUE(language.sources.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(cache.cachedMetadata(QStringLiteral("L")), language);

    // A cached record is returned as stored, even one the services would now improve.
    const Book online = book(QStringLiteral("O"));
    const BookMetadata found = resolve(online);
    EXPECT_EQ(found.publisher, QStringLiteral("Online House"));
    server.clearRequests();
    EXPECT_EQ(resolve(online), found);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Table for mayCache. Without a failure, a result is cached unless it found nothing online while a
// good record is already cached. After a failure, it is cached only if something was found online
// and the cache holds nothing or an empty record.
TEST(MetadataResolver, aFailureIsNotAnAnswer)
{
    BookMetadata good;
    good.publisher = QStringLiteral("P");
    BookMetadata empty;
    empty.language = QStringLiteral("en");
    struct Case {
        const char* name;
        // A reference into the two locals above, which outlive the cases array.
        const BookMetadata& record;
        bool failed, foundOnline;
        std::optional<BookMetadata> cached;
        bool mayCache;
    };
    const Case cases[] = {
        { "answered, nothing cached", empty, false, false, std::nullopt, true },
        { "answered, replaces an empty record", good, false, true, empty, true },
        { "answered, replaces a good record", good, false, true, good, true },
        { "answered nothing, keeps a good record", empty, false, false, good, false },
        { "answered nothing, replaces an empty record", empty, false, false, empty, true },
        { "failed, nothing found online", good, true, false, std::nullopt, false },
        { "failed, found by the other service", good, true, true, std::nullopt, true },
        { "failed, found, but a good record is cached", good, true, true, good, false },
        { "failed, found, an empty record is cached", good, true, true, empty, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayCache(c.record, c.failed, c.foundOnline, c.cached), c.mayCache) << c.name;
}

TEST_F(ResolverTest, failuresCacheNothingAndTheNextAnswerIsCached)
{
    // Rate limiting, server errors, a dropped connection and a stalled reply must all count as
    // failures.
    const QList<std::pair<const char*, HttpResponse>> failures = {
        { "429", HttpResponse::json("{}", 429) },
        { "503", HttpResponse::json("{}", 503) },
        { "dropped", HttpResponse::dropped() },
        { "timed out", HttpResponse::stalled() },
    };
    Book b = book(QStringLiteral("F"));
    b.path = epubFolder(QStringLiteral("f.epub"), completePackage);
    for (const auto& [name, failure] : failures) {
        // Both services fail in the same way, so no online layer can answer.
        serveGoogle(failure, failure);
        const MetadataResolution failed = resolution(b);
        EXPECT_TRUE(failed.failed()) << name;
        EXPECT_TRUE(failed.failure.startsWith(QStringLiteral("Google Books: "))) << name;
        // What the package gave is still shown, but not remembered.
        EXPECT_EQ(failed.metadata.publisher, QStringLiteral("Package House")) << name;
        // A missing fetch date marks a record that was returned but not stored.
        EXPECT_FALSE(failed.metadata.fetchDate) << name;
        cache.waitUntilIdle();
        EXPECT_FALSE(cache.cachedMetadata(b.assetId)) << name;
    }

    // Once Google answers again, the same book resolves without failure and is cached.
    serveGoogle(HttpResponse::json(googleVolume));
    const MetadataResolution answered = resolution(b);
    EXPECT_FALSE(answered.failed());
    EXPECT_EQ(answered.metadata.pageCount, 300);
    cache.waitUntilIdle();
    EXPECT_EQ(cache.cachedMetadata(b.assetId), answered.metadata);
}

TEST_F(ResolverTest, refreshReplacesTheCachedRecordOnlyWithAnAnswer)
{
    const Book b = book(QStringLiteral("R"));
    const BookMetadata before = resolve(b);
    ASSERT_EQ(before.publisher, QStringLiteral("Online House"));
    // Sleeps past a second so the refreshed record's fetch date compares greater than the first
    // one.
    QThread::msleep(1100); // a later fetch date

    // An outage, or services that now find nothing: the good record stays, and is what is shown.
    serveGoogle(HttpResponse::json("{}", 503), HttpResponse::json("{}", 500));
    const MetadataResolution outage = resolution(b, CacheUse::refresh);
    EXPECT_EQ(outage.failure, QStringLiteral("Google Books: The server answered 503 Service Unavailable."));
    EXPECT_EQ(outage.metadata, before);
    serveGoogle(HttpResponse::notFound());
    const MetadataResolution nothing = resolution(b, CacheUse::refresh);
    EXPECT_FALSE(nothing.failed());
    EXPECT_EQ(nothing.metadata, before);
    cache.waitUntilIdle();
    EXPECT_EQ(cache.cachedMetadata(QStringLiteral("R")), before);
    // One request for the first resolve, then two for each of the two refreshes.
    EXPECT_EQ(server.requests().size(), 1 + 2 + 2);

    // A new answer replaces it, fetch date included.
    serveGoogle(HttpResponse::json(R"({"items": [{"volumeInfo": {"publisher": "New House"}}]})"));
    const BookMetadata refreshed = resolve(b, CacheUse::refresh);
    EXPECT_EQ(refreshed.publisher, QStringLiteral("New House"));
    EXPECT_GT(*refreshed.fetchDate, *before.fetchDate);
    cache.waitUntilIdle();
    EXPECT_EQ(cache.cachedMetadata(QStringLiteral("R")), refreshed);
    // A second store opened on the same file sees the refreshed record, so it reached disk and not
    // only memory.
    EXPECT_EQ(MetadataCacheStore(cache.filePath()).cachedMetadata(QStringLiteral("R")), refreshed);
}

// retryEmpty re-asks only for cached records without content and answers everything else from the
// cache.
TEST_F(ResolverTest, retryingEmptyRecordsAsksAgainOnlyForThem)
{
    serveGoogle(HttpResponse::notFound());
    const Book unknown = book(QStringLiteral("U"), QStringLiteral("Unknown"));
    EXPECT_FALSE(resolve(unknown).hasContent());
    serveGoogle(HttpResponse::json(googleVolume));
    const Book known = book(QStringLiteral("K"));
    EXPECT_TRUE(resolve(known).hasContent());
    server.clearRequests();

    // Answered from the cache as it stands...
    EXPECT_FALSE(resolve(unknown).hasContent());
    EXPECT_TRUE(server.requests().isEmpty());
    // ...unless empty records are retried: only the empty one is asked for again.
    EXPECT_EQ(resolve(unknown, CacheUse::retryEmpty).publisher, QStringLiteral("Online House"));
    EXPECT_TRUE(resolve(known, CacheUse::retryEmpty).hasContent());
    // Only the empty record's book caused a request.
    EXPECT_EQ(server.requests().size(), 1);
    cache.waitUntilIdle();
    EXPECT_EQ(cache.cachedMetadata(QStringLiteral("U"))->publisher, QStringLiteral("Online House"));
}

// Google stalls, so the stop arrives while the online request is still open.
TEST_F(ResolverTest, cancellingDuringTheOnlineStepReturnsThePartialRecordAndStoresNothing)
{
    serveGoogle(HttpResponse::stalled());
    Book b = book(QStringLiteral("X"));
    b.epubId = QStringLiteral("urn:isbn:9780306406157");
    b.path = epubFolder(QStringLiteral("x.epub"), completePackage);

    std::stop_source stop;
    QFuture<MetadataResolution> future = resolveMetadata(b, CacheUse::answer, cache, service(), stop.get_token());
    // Waits until the stalled request has reached the server before stopping.
    ASSERT_TRUE(test::waitFor([&] { return !server.requests().isEmpty(); }));
    stop.request_stop();
    const BookMetadata partial = future.result().metadata;
    EXPECT_EQ(partial.isbn, QStringLiteral("9780306406157"));
    EXPECT_EQ(partial.publisher, QStringLiteral("Package House"));
    // The library and package layers are kept, no online source is added, and no fetch date is
    // set.
    EXPECT_EQ(partial.sources, (QStringList { libraryISBNSource, epubFileSource }));
    EXPECT_FALSE(partial.fetchDate);
    cache.waitUntilIdle();
    EXPECT_EQ(cache.count(), 0);

    EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; }));
    // After the stop no Open Library or title fallback is tried.
    EXPECT_EQ(server.requests().size(), 1); // no fallback after the stop

    // Cancelling the future itself also aborts the request and stores nothing.
    QFuture<MetadataResolution> abandoned = resolveMetadata(b, CacheUse::answer, cache, service());
    // The first run's request plus this one.
    ASSERT_TRUE(test::waitFor([&] { return server.requests().size() == 2; }));
    abandoned.cancel();
    EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; }));
    abandoned.waitForFinished();
    cache.waitUntilIdle();
    EXPECT_EQ(cache.count(), 0);
}

// Twenty-four books resolve in batches of four, once with answer and once with refresh, while a
// second thread keeps reading the cache.
TEST_F(ResolverTest, fourResolutionsAndAReaderShareTheCache)
{
    server.setHandler([](const HttpRequest&) {
        HttpResponse response = HttpResponse::json(googleVolume);
        // A 5 ms delay keeps the four requests of a batch overlapping.
        response.delayMs = 5;
        return response;
    });
    QList<Book> books;
    for (int i = 0; i < 24; ++i)
        books.append(book(QStringLiteral("book-%1").arg(i)));

    std::atomic<bool> done = false;
    std::thread reader([&] {
        while (!done) {
            cache.count();
            cache.cachedMetadata(QStringLiteral("book-0"));
        }
    });
    for (int round = 0; round < 2; ++round) {
        for (qsizetype start = 0; start < books.size(); start += 4) {
            QList<QFuture<MetadataResolution>> batch;
            for (qsizetype i = start; i < start + 4; ++i)
                batch.append(
                    resolveMetadata(books[i], round == 1 ? CacheUse::refresh : CacheUse::answer, cache, service()));
            for (QFuture<MetadataResolution>& future : batch)
                EXPECT_EQ(future.result().metadata.publisher, QStringLiteral("Online House"));
        }
    }
    done = true;
    reader.join();
    cache.waitUntilIdle();
    EXPECT_EQ(cache.count(), 24);
    // 48 requests means 24 books times two rounds: every book is asked once per round because the
    // refresh round bypasses the cache.
    EXPECT_EQ(server.requests().size(), 48);
    // A freshly opened store also counts 24, so the concurrent writes left one entry per book in
    // the file.
    EXPECT_EQ(MetadataCacheStore(cache.filePath()).count(), 24);
}
