/*
 * Checks BookMetadataService against a loopback HTTP server that answers by path, and checks the
 * JSON readers for Google Books and Open Library answers directly. ServiceTest points both
 * services at the same server, so Google Books requests (/books/v1/volumes) and Open Library
 * requests (/api/books, /search.json) land in one request log, which requestedPaths reads in
 * order. Lookups return futures whose result() blocks until done. The tests pin down the request
 * encoding, the fallback from Google Books to Open Library, the failure texts, the size and time
 * limits, cancellation and the environment overrides.
 */
#include "metadata/book_metadata_service.h"

#include "support/loopback_http_server.h"
#include "support/temp_profile.h"

#include <QHash>

#include <gtest/gtest.h>

#include <stop_token>

using namespace pagelark;
using test::HttpRequest;
using test::HttpResponse;
using test::LoopbackHttpServer;

namespace {

// ISBN_10 comes before ISBN_13 here, and the thumbnail is plain http; the record has to pick the
// 13-digit number and an https cover.
const QByteArray googleVolume = R"({"kind": "books#volumes", "totalItems": 1, "items": [{"volumeInfo": {
    "title": "Moby-Dick", "publisher": "Harper", "publishedDate": "1851", "description": "A whale.",
    "pageCount": 635, "categories": ["Fiction", "Sea stories"], "language": "en",
    "industryIdentifiers": [{"type": "ISBN_10", "identifier": "0306406152"},
                            {"type": "ISBN_13", "identifier": "9780306406157"}],
    "imageLinks": {"thumbnail": "http://books.example/cover?id=1&zoom=1"}}}]})";

// Two publishers, of which only the first is kept; a subject without a name, which is dropped; and
// a cover with several sizes, of which the medium one is kept.
const QByteArray openLibraryBook = R"({"ISBN:9780306406157": {"url": "https://openlibrary.org/b",
    "publishers": [{"name": "Penguin"}, {"name": "Other"}], "publish_date": "2003",
    "number_of_pages": 720, "cover": {"small": "s", "medium": "https://covers.example/m.jpg"},
    "subjects": [{"name": "Whaling"}, {"url": "no name"}, {"name": "Sea"}]}})";

// Three ISBNs, a first-publish year as a number and two publishers; the record keeps 9780306406157
// and "Harper".
const QByteArray openLibrarySearch = R"({"numFound": 1, "docs": [{"title": "Moby Dick",
    "isbn": ["0306406152", "9780306406157", "9781234567897"], "first_publish_year": 1851,
    "publisher": ["Harper", "Penguin"], "number_of_pages_median": 600, "subject": ["Whales", "Ships"]}]})";

class ServiceTest : public testing::Test {
protected:
    // Answers by path; anything else is a 404.
    void serve(QHash<QByteArray, HttpResponse> routes)
    {
        // The routes are captured by value, so the handler keeps its own table; any path not in it
        // gets a 404.
        server.setHandler(
            [routes](const HttpRequest& request) { return routes.value(request.path, HttpResponse::notFound()); });
    }

    // Both endpoints are the same server, so the two services are told apart only by their paths.
    BookMetadataService service() { return BookMetadataService(client, { server.url(), server.url() }); }

    // Qt sends a request once more when the connection closes without an answer; that repeat
    // is left out.
    QList<QByteArray> requestedPaths() const
    {
        // Only back-to-back duplicates are merged, so a path repeated later in the log still
        // counts.
        QList<QByteArray> paths;
        for (const HttpRequest& request : server.requests()) {
            if (paths.isEmpty() || paths.last() != request.path)
                paths.append(request.path);
        }
        return paths;
    }

    LoopbackHttpServer server;
    HttpClient client;
};

} // namespace

TEST_F(ServiceTest, requestsCarryTheirParametersInOrderAndEncoded)
{
    // With no routes served, each title lookup goes on from Google Books to an Open Library
    // search, and the ISBN lookup goes on to /api/books, giving six requests in this order.
    const BookMetadataService s = service();
    s.lookupByTitleAuthor(QStringLiteral("Say \"No\" & Mean It+1"), QStringLiteral("Ann O'Neil")).waitForFinished();
    s.lookupByTitleAuthor(QStringLiteral("Moby Dick"), QString()).waitForFinished();
    s.lookupByISBN(QStringLiteral("9780306406157")).waitForFinished();

    QList<QByteArray> targets;
    for (const HttpRequest& request : server.requests())
        targets.append(request.target);
    // Space becomes %20, the double quote %22, & becomes %26 and + becomes %2B, while the
    // apostrophe stays as it is. An empty author leaves out both inauthor: and &author=.
    const QList<QByteArray> expected = {
        "/books/v1/"
        "volumes?q=intitle:%22Say%20%22No%22%20%26%20Mean%20It%2B1%22%20inauthor:%22Ann%20O'Neil%22&maxResults=1",
        "/search.json?title=Say%20%22No%22%20%26%20Mean%20It%2B1&limit=1&author=Ann%20O'Neil",
        "/books/v1/volumes?q=intitle:%22Moby%20Dick%22&maxResults=1",
        "/search.json?title=Moby%20Dick&limit=1",
        "/books/v1/volumes?q=isbn:9780306406157&maxResults=1",
        "/api/books?bibkeys=ISBN:9780306406157&format=json&jscmd=data",
    };
    // Decoding the first query gives back the exact title and author text.
    EXPECT_EQ(targets, expected);
    // What the server decodes is what was sent.
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("q")),
        QStringLiteral("intitle:\"Say \"No\" & Mean It+1\" inauthor:\"Ann O'Neil\""));
}

TEST_F(ServiceTest, googleBooksVolumeBecomesARecord)
{
    // Only Google Books is served; since it answers, Open Library is never asked.
    serve({ { "/books/v1/volumes", HttpResponse::json(googleVolume) } });
    const std::optional<BookMetadata> m = service().lookupByISBN(QStringLiteral("9780306406157")).result().metadata;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->isbn, QStringLiteral("9780306406157")); // ISBN_13 wins although listed second
    EXPECT_EQ(m->publisher, QStringLiteral("Harper"));
    EXPECT_EQ(m->publishedDate, QStringLiteral("1851"));
    EXPECT_EQ(m->bookDescription, QStringLiteral("A whale."));
    EXPECT_EQ(m->pageCount, 635);
    EXPECT_EQ(m->subjects, (QStringList { QStringLiteral("Fiction"), QStringLiteral("Sea stories") }));
    EXPECT_EQ(m->language, QStringLiteral("en"));
    // The http thumbnail comes back as https.
    EXPECT_EQ(m->coverURL, QStringLiteral("https://books.example/cover?id=1&zoom=1"));
    EXPECT_TRUE(m->sources.isEmpty());
    EXPECT_EQ(requestedPaths(), QList<QByteArray> { "/books/v1/volumes" });

    // 200 quoted categories cycle through C0 to C79, so only 80 distinct names exist. The subjects
    // must be the distinct list cut to maximumSubjects, which therefore cannot exceed 80.
    QByteArray categories;
    for (int i = 0; i < 200; ++i)
        categories += (i ? ",\"C" : "\"C") + QByteArray::number(i % 80) + '"';
    const std::optional<BookMetadata> manyCategories
        = metadataFromGoogleBooks(R"({"items": [{"volumeInfo": {"categories": [)" + categories + "]}}]}");
    ASSERT_TRUE(manyCategories);
    EXPECT_EQ(manyCategories->subjects, distinctSubjects(QString::fromUtf8(categories).remove(u'"').split(u',')));
    EXPECT_EQ(manyCategories->subjects.size(), maximumSubjects);

    // An OTHER identifier is skipped, and an ISBN_10 is kept exactly as written, hyphens included;
    // a cover that is already https stays unchanged.
    const std::optional<BookMetadata> tenOnly = metadataFromGoogleBooks(
        R"({"items": [{"volumeInfo": {"industryIdentifiers": [{"type": "OTHER", "identifier": "x"},
            {"type": "ISBN_10", "identifier": "0-306-40615-2"}],
            "imageLinks": {"thumbnail": "https://already.example/c"}}}]})");
    ASSERT_TRUE(tenOnly);
    EXPECT_EQ(tenOnly->isbn, QStringLiteral("0-306-40615-2"));
    EXPECT_EQ(tenOnly->coverURL, QStringLiteral("https://already.example/c"));
}

TEST_F(ServiceTest, googleBooksAnswersOfTheWrongShapeCountAsNothing)
{
    // Any wrongly typed member rejects the whole answer: a string or fractional pageCount, a
    // non-array or mixed categories, an incomplete identifier, and even a bad second item after a
    // good first one. Language and cover alone do not make a record either.
    const char* const answers[] = {
        "",
        "not json",
        "[]",
        R"({})",
        R"({"items": []})",
        R"({"items": {}})",
        R"({"items": [1]})",
        R"({"items": [{}]})",
        R"({"items": [{"volumeInfo": null}]})",
        R"({"items": [{"volumeInfo": "x"}]})",
        R"({"items": [{"volumeInfo": {"publisher": 7}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "pageCount": "12"}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "pageCount": 12.5}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "categories": "Fiction"}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "categories": ["Fiction", 2]}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "industryIdentifiers": [{"type": "ISBN_13"}]}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "industryIdentifiers": [{"type": 13, "identifier": "x"}]}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "imageLinks": []}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P", "imageLinks": {"thumbnail": false}}}]})",
        R"({"items": [{"volumeInfo": {"publisher": "P"}}, {"volumeInfo": 3}]})",
        R"({"items": [{"volumeInfo": {"language": "en", "imageLinks": {"thumbnail": "http://c"}}}]})",
    };
    for (const char* answer : answers)
        EXPECT_FALSE(metadataFromGoogleBooks(answer)) << answer;

    // A null member reads as missing, and unknown members are ignored.
    const std::optional<BookMetadata> withNulls = metadataFromGoogleBooks(
        R"({"items": [{"volumeInfo": {"publisher": "P", "pageCount": null, "extra": [1]}}]})");
    ASSERT_TRUE(withNulls);
    EXPECT_FALSE(withNulls->pageCount);
}

TEST_F(ServiceTest, openLibraryBooksAnswerIsReadLeniently)
{
    const QString isbn = QStringLiteral("9780306406157");
    // No description or language is taken from this answer.
    const std::optional<BookMetadata> full = metadataFromOpenLibraryBooks(openLibraryBook, isbn);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->isbn, isbn);
    EXPECT_EQ(full->publisher, QStringLiteral("Penguin"));
    EXPECT_EQ(full->publishedDate, QStringLiteral("2003"));
    EXPECT_EQ(full->pageCount, 720);
    EXPECT_EQ(full->subjects, (QStringList { QStringLiteral("Whaling"), QStringLiteral("Sea") }));
    EXPECT_EQ(full->coverURL, QStringLiteral("https://covers.example/m.jpg"));
    EXPECT_FALSE(full->bookDescription);
    EXPECT_FALSE(full->language);

    // An answer that is not an object, an entry that is not an object, or an entry for another
    // ISBN gives nothing.
    EXPECT_FALSE(metadataFromOpenLibraryBooks("{}", isbn));
    EXPECT_FALSE(metadataFromOpenLibraryBooks("[]", isbn));
    EXPECT_FALSE(metadataFromOpenLibraryBooks(R"({"ISBN:9780306406157": "x"})", isbn));
    EXPECT_FALSE(metadataFromOpenLibraryBooks(R"({"ISBN:0000000000": {"url": "u"}})", isbn));

    // An entry holding only a url still gives a record, one that carries just the ISBN.
    BookMetadata isbnOnly;
    isbnOnly.isbn = isbn;
    EXPECT_EQ(metadataFromOpenLibraryBooks(R"({"ISBN:9780306406157": {"url": "u"}})", isbn), isbnOnly);
    // Every member of the wrong type is simply missing.
    EXPECT_EQ(metadataFromOpenLibraryBooks(R"({"ISBN:9780306406157": {"publishers": ["Penguin"],
        "publish_date": 2003, "number_of_pages": "720", "cover": {"medium": 1}, "subjects": [{"name": "A"}, "B"]}})",
                  isbn),
        isbnOnly);
    EXPECT_EQ(metadataFromOpenLibraryBooks(R"({"ISBN:9780306406157": {"publishers": [], "number_of_pages": 7.5,
        "cover": "c", "subjects": {"name": "A"}}})",
                  isbn),
        isbnOnly);

    // Subjects S1 to S12; only the first ten are kept, so the last one kept is S10.
    QByteArray twelve = R"({"ISBN:9780306406157": {"subjects": [)";
    for (int i = 1; i <= 12; ++i)
        twelve += QStringLiteral(R"(%1{"name": "S%2"})").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i).toUtf8();
    twelve += "]}}";
    const std::optional<BookMetadata> ten = metadataFromOpenLibraryBooks(twelve, isbn);
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->subjects.size(), 10);
    EXPECT_EQ(ten->subjects.last(), QStringLiteral("S10"));
}

TEST_F(ServiceTest, openLibrarySearchTakesTheFirstDoc)
{
    const std::optional<BookMetadata> m = metadataFromOpenLibrarySearch(openLibrarySearch);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->isbn, QStringLiteral("9780306406157"));
    EXPECT_EQ(m->publishedDate, QStringLiteral("1851"));
    EXPECT_EQ(m->publisher, QStringLiteral("Harper"));
    EXPECT_EQ(m->pageCount, 600);
    EXPECT_EQ(m->subjects, (QStringList { QStringLiteral("Whales"), QStringLiteral("Ships") }));

    // A lone 10-digit ISBN is kept as the record's ISBN.
    EXPECT_EQ(
        metadataFromOpenLibrarySearch(R"({"docs": [{"isbn": ["0306406152"]}]})")->isbn, QStringLiteral("0306406152"));
    // Eleven subjects are cut to ten.
    QByteArray many = R"({"docs": [{"subject": [)";
    for (int i = 1; i <= 11; ++i)
        many += (i > 1 ? ",\"s" : "\"s") + QByteArray::number(i) + '"';
    many += "]}]}";
    EXPECT_EQ(metadataFromOpenLibrarySearch(many)->subjects.size(), 10);

    // Wrong types reject the doc, and a doc whose only members are empty lists gives nothing.
    const char* const nothing[] = {
        "oops",
        "[]",
        "{}",
        R"({"docs": []})",
        R"({"docs": {}})",
        R"({"docs": [1]})",
        R"({"docs": [{"title": "T"}, 2]})",
        R"({"docs": [{"isbn": [9780306406157], "first_publish_year": "1851", "publisher": "Harper",
                      "number_of_pages_median": 1.5, "subject": ["a", 1]}]})",
        R"({"docs": [{"isbn": [], "publisher": []}]})",
    };
    for (const char* answer : nothing)
        EXPECT_FALSE(metadataFromOpenLibrarySearch(answer)) << answer;
}

TEST_F(ServiceTest, openLibraryIsAskedOnlyWhenGoogleBooksGivesNothing)
{
    const QString isbn = QStringLiteral("9780306406157");
    struct Case {
        const char* name;
        HttpResponse google;
        QString failure; // what the lookup reports besides Open Library's record
    };
    // The first three cases mean Google Books knows nothing, which is not a failure; the others
    // are failures, reported even though Open Library then supplies the record.
    const Case cases[] = {
        { "404", HttpResponse::notFound(), {} },
        { "no items", HttpResponse::json(R"({"totalItems": 0})"), {} },
        { "language and cover only",
            HttpResponse::json(R"({"items": [{"volumeInfo": {"language": "en", "imageLinks": {"thumbnail": "x"}}}]})"),
            {} },
        { "500", HttpResponse::json(googleVolume, 500),
            "Google Books: The server answered 500 Internal Server Error." },
        { "429", HttpResponse::json("{}", 429), "Google Books: The server answered 429 Too Many Requests." },
        // A captive portal's page, say: no answer about the book at all.
        { "not JSON", HttpResponse::json("<html>Sign in to the network</html>"),
            "Google Books: The answer was not JSON." },
        { "dropped", HttpResponse::dropped(), "Google Books: Connection closed." },
    };
    // In every case the ISBN lookup falls back to /api/books ("Penguin") and the title lookup to
    // /search.json ("Harper"). In the 500 case Google's body holds a full volume, yet it is not
    // used.
    for (const Case& c : cases) {
        // Clearing the log per case keeps requestedPaths to this case's four requests.
        server.clearRequests();
        serve({ { "/books/v1/volumes", c.google }, { "/api/books", HttpResponse::json(openLibraryBook) },
            { "/search.json", HttpResponse::json(openLibrarySearch) } });
        const LookupResult byIsbn = service().lookupByISBN(isbn).result();
        ASSERT_TRUE(byIsbn.metadata) << c.name;
        EXPECT_EQ(byIsbn.metadata->publisher, QStringLiteral("Penguin")) << c.name;
        const LookupResult byTitle = service().lookupByTitleAuthor(QStringLiteral("T"), QStringLiteral("A")).result();
        ASSERT_TRUE(byTitle.metadata) << c.name;
        EXPECT_EQ(byTitle.metadata->publisher, QStringLiteral("Harper")) << c.name;
        EXPECT_EQ(requestedPaths(),
            (QList<QByteArray> { "/books/v1/volumes", "/api/books", "/books/v1/volumes", "/search.json" }))
            << c.name;
        EXPECT_EQ(byIsbn.failure, c.failure) << c.name;
        EXPECT_EQ(byTitle.failure, c.failure) << c.name;
    }

    // Both services answer that they know no such book: nothing, and no failure.
    serve({});
    // With no routes, every request is a 404 from both services.
    for (const LookupResult& nothing : { service().lookupByISBN(isbn).result(),
             service().lookupByTitleAuthor(QStringLiteral("T"), QString()).result() }) {
        EXPECT_FALSE(nothing.metadata);
        EXPECT_FALSE(nothing.failed());
    }
    // Both services sit behind a closed port, and only Google Books' refusal is reported.
    const LookupResult unreachable
        = BookMetadataService(client, { LoopbackHttpServer::closedPortUrl(), LoopbackHttpServer::closedPortUrl() })
              .lookupByISBN(isbn)
              .result();
    EXPECT_FALSE(unreachable.metadata);
    EXPECT_EQ(unreachable.failure, QStringLiteral("Google Books: Connection refused."));
}

TEST_F(ServiceTest, answersBeyondTheSizeLimitAndStalledServicesAreFailures)
{
    // A valid answer padded far beyond the default limit.
    QByteArray huge = googleVolume;
    // About 6 MB of padding is inserted just before the closing brace, which keeps the JSON valid
    // but pushes it past the 5 MB limit.
    huge.insert(huge.size() - 1, ", \"padding\": \"" + QByteArray(6 * 1024 * 1024, 'p') + "\"");
    serve({ { "/books/v1/volumes", HttpResponse::json(huge) }, { "/api/books", HttpResponse::json(huge) } });
    const LookupResult tooLarge = service().lookupByISBN(QStringLiteral("9780306406157")).result();
    EXPECT_FALSE(tooLarge.metadata);
    EXPECT_EQ(tooLarge.failure, QStringLiteral("Google Books: The answer was larger than 5 MB."));
    // Open Library is still asked after Google's answer is too large, and its answer is too large
    // as well, yet the failure names only Google Books.
    EXPECT_EQ(server.requests().size(), 2);

    serve({ { "/books/v1/volumes", HttpResponse::stalled() },
        { "/search.json", HttpResponse::json(openLibrarySearch) } });
    // A 300 ms limit, reported as 0.3 seconds, turns the stalled Google Books request into a
    // failure, after which the lookup falls back to the search.
    HttpClient impatient({ std::chrono::milliseconds(300) });
    const LookupResult afterTimeout = BookMetadataService(impatient, { server.url(), server.url() })
                                          .lookupByTitleAuthor(QStringLiteral("T"), QStringLiteral("A"))
                                          .result();
    ASSERT_TRUE(afterTimeout.metadata);
    EXPECT_EQ(afterTimeout.metadata->publisher, QStringLiteral("Harper"));
    EXPECT_EQ(afterTimeout.failure, QStringLiteral("Google Books: No complete answer within 0.3 seconds."));
}

TEST_F(ServiceTest, stoppingALookupAbortsItsRequestAndAsksNoOtherService)
{
    serve({ { "/books/v1/volumes", HttpResponse::stalled() } });
    std::stop_source stop;
    QFuture<LookupResult> lookup = service().lookupByISBN(QStringLiteral("9780306406157"), stop.get_token());
    // Waiting until the request is open makes the stop cancel a live request rather than one that
    // has not been sent yet.
    ASSERT_TRUE(test::waitFor([&] { return server.inFlight() == 1; }));
    stop.request_stop();
    const LookupResult stopped = lookup.result();
    EXPECT_FALSE(stopped.metadata);
    EXPECT_EQ(stopped.failure, QStringLiteral("Google Books: Cancelled."));
    // After the stop, Open Library is not asked at all.
    EXPECT_EQ(requestedPaths(), QList<QByteArray> { "/books/v1/volumes" });
    // The aborted request must also end on the server side.
    EXPECT_TRUE(test::waitFor([&] { return server.inFlight() == 0; }));
}

TEST(MetadataServiceEndpoints, environmentOverridesThePublicHosts)
{
    // Unsetting first makes the default hosts testable whatever the environment holds.
    qunsetenv("PAGELARK_GOOGLE_BOOKS_URL");
    qunsetenv("PAGELARK_OPEN_LIBRARY_URL");
    EXPECT_EQ(
        MetadataServiceEndpoints::fromEnvironment().googleBooks, QUrl(QStringLiteral("https://www.googleapis.com")));
    EXPECT_EQ(MetadataServiceEndpoints::fromEnvironment().openLibrary, QUrl(QStringLiteral("https://openlibrary.org")));
    qputenv("PAGELARK_GOOGLE_BOOKS_URL", "http://127.0.0.1:9/g");
    qputenv("PAGELARK_OPEN_LIBRARY_URL", "http://127.0.0.1:9/o/");
    const MetadataServiceEndpoints endpoints = MetadataServiceEndpoints::fromEnvironment();
    // The variables are cleared right after reading, so later tests see the defaults again.
    qunsetenv("PAGELARK_GOOGLE_BOOKS_URL");
    qunsetenv("PAGELARK_OPEN_LIBRARY_URL");
    // The service path is appended to the base path (/g), a trailing slash on the base (/o/) gives
    // no double slash, and a space in a query value becomes %20.
    EXPECT_EQ(serviceURL(endpoints.googleBooks, QStringLiteral("/books/v1/volumes"),
                  { { QStringLiteral("q"), QStringLiteral("a b") } }),
        QUrl(QStringLiteral("http://127.0.0.1:9/g/books/v1/volumes?q=a%20b")));
    EXPECT_EQ(serviceURL(endpoints.openLibrary, QStringLiteral("/search.json"), {}).toString(),
        QStringLiteral("http://127.0.0.1:9/o/search.json"));
}
