/*
 * Runs the real CLI's metadata command as a child process against an AppleBooksFixture library
 * with thirteen books. Walden has an EPUB package and an ISBN; the other twelve have only a title
 * and author, and every book gets one annotation. Environment variables point the profile at a
 * temporary folder and both online services at a LoopbackHttpServer, or at a closed port to mimic
 * being offline. The tests check exit codes, output, the server's request log and the cache file.
 * Answers, including "nothing found", are cached and failed lookups are not; refreshes keep good
 * records, and runs that overlap or are interrupted lose nothing.
 */
#include "support/apple_books_fixture.h"
#include "support/child_process.h"
#include "support/epub_folder.h"
#include "support/file_contents.h"
#include "support/loopback_http_server.h"
#include "support/temp_profile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace pagelark::test;

namespace {

// A Google Books volumes answer with one item. Handlers return it so that a title lookup counts as
// found.
const QByteArray googleVolume = R"({"items": [{"volumeInfo": {"publisher": "Online House",
    "publishedDate": "2011", "description": "From the web.", "pageCount": 300}}]})";

struct CliRun {
    // Stays at -1 when the process did not exit normally.
    int exitCode = -1;
    QString out;
    QString err;
};

// The real pagelark-cli on a fixture library with its own profile; the online services are a
// server on 127.0.0.1 (or nothing at all).
class MetadataCliTest : public testing::Test {
protected:
    // fixture is built from documents(), which uses root; this works because root is declared
    // before fixture, and members are constructed in declaration order.
    MetadataCliTest()
        : fixture(documents())
    {
        const QString walden = root.filePath(QStringLiteral("Books/Walden.epub"));
        writeEpubFolder(walden, packageDocument(QStringLiteral(R"(
            <dc:publisher>Ticknor and Fields</dc:publisher>
            <dc:date>1854</dc:date>
            <dc:description>Life in the woods.</dc:description>
            <dc:subject>Nature</dc:subject>)")));
        // The only book with a file and an ISBN; the ISBN is taken from the urn:isbn epubId and
        // shows up in the output.
        fixture.addBook({ .assetId = QStringLiteral("WALDEN"),
            .title = QStringLiteral("Walden"),
            .author = QStringLiteral("Henry David Thoreau"),
            .path = walden,
            .epubId = QStringLiteral("urn:isbn:9780306406157"),
            .language = QStringLiteral("en") });
        // BOOK0 to BOOK11 are titled "Book 0" to "Book 11" and all share the author "Author",
        // which gives 13 books with Walden.
        for (int i = 0; i < 12; ++i) {
            fixture.addBook({ .assetId = QStringLiteral("BOOK%1").arg(i),
                .title = QStringLiteral("Book %1").arg(i),
                .author = QStringLiteral("Author") });
        }
        for (const FixtureBook& book : fixture.books()) {
            fixture.addAnnotation({ .assetId = book.assetId,
                .selectedText = QStringLiteral("text"),
                .location = QStringLiteral("epubcfi(/6/4!/4/2,/1:0,/1:5)"),
                .creationDate = 700000000 });
        }
        EXPECT_TRUE(fixture.write());
    }

    QString documents() const { return root.filePath(QStringLiteral("Documents")); }
    // Follows from PAGELARK_PROFILE_DIR being root/profile: the cache lives in that profile's data
    // folder.
    QString cacheFile() const { return root.filePath(QStringLiteral("profile/data/MetadataCache.json")); }

    // HOME points at an empty folder under root, so nothing in the real home folder is read. Both
    // services get the same base URL, and handlers tell them apart by request path.
    void startCli(QProcess& process, const QStringList& args, const QUrl& services)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PAGELARK_PROFILE_DIR"), root.filePath(QStringLiteral("profile")));
        environment.insert(QStringLiteral("PAGELARK_GOOGLE_BOOKS_URL"), services.toString());
        environment.insert(QStringLiteral("PAGELARK_OPEN_LIBRARY_URL"), services.toString());
        process.setProcessEnvironment(environment);
        // The arguments given by each test follow the fixed "metadata --data-folder <documents>"
        // prefix.
        process.start(QStringLiteral(PAGELARK_CLI_PATH),
            QStringList { QStringLiteral("metadata"), QStringLiteral("--data-folder"), documents() } + args);
        ASSERT_TRUE(process.waitForStarted());
    }

    // `fileSizeLimit` caps every file the command writes; a crash reads as exit code -1.
    CliRun run(const QStringList& args, const QUrl& services, rlim_t fileSizeLimit = 0)
    {
        QProcess process;
        if (fileSizeLimit)
            limitFileSize(process, fileSizeLimit);
        startCli(process, args, services);
        EXPECT_TRUE(process.waitForFinished(60000));
        // After a crash, exitCode() has no meaning, so it is reported as -1.
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
    }

    // Declared first so it exists before fixture is built from a path inside it.
    QTemporaryDir root;
    AppleBooksFixture fixture;
    LoopbackHttpServer server;
};

} // namespace

// Offline, the package is shown but not remembered: the services were never asked.
TEST_F(MetadataCliTest, oneBookOfflineFromItsPackage)
{
    // Nothing listens on this port, so the first service asked, Google Books, fails to connect and
    // the command exits with 1.
    const CliRun plain = run({ QStringLiteral("WALDEN") }, LoopbackHttpServer::closedPortUrl());
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.err,
        QStringLiteral("The online lookup failed, so nothing new was cached: Google Books: Connection refused.\n"));
    EXPECT_TRUE(plain.out.startsWith(QStringLiteral("Walden\nHenry David Thoreau\n"))) << qPrintable(plain.out);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Publisher: Ticknor and Fields"))) << qPrintable(plain.out);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("ISBN:      9780306406157")));
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Sources:   Apple Books library, EPUB file")));
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Life in the woods.")));

    // The failed lookup wrote no cache file, not even for the package data it displayed.
    EXPECT_FALSE(QFile::exists(cacheFile()));

    // The services answer that they know no such book: that is remembered.
    const CliRun json = run({ QStringLiteral("WALDEN"), QStringLiteral("--json") }, server.url());
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("assetId")).toString(), QStringLiteral("WALDEN"));
    const QJsonObject metadata = object.value(QStringLiteral("metadata")).toObject();
    EXPECT_EQ(metadata.value(QStringLiteral("publishedDate")).toString(), QStringLiteral("1854"));
    EXPECT_EQ(metadata.value(QStringLiteral("subjects")).toArray(), QJsonArray { QStringLiteral("Nature") });
    const qsizetype asked = server.requests().size();
    // Walden has an ISBN, so it is looked up by ISBN and by title. Each lookup asks Google Books
    // and then Open Library, which makes four requests.
    EXPECT_EQ(asked, 4); // by ISBN and by title, each Google Books then Open Library
    EXPECT_EQ(run({ QStringLiteral("WALDEN") }, server.url()).exitCode, 0);
    // The request count is unchanged, so this run asked no service at all.
    EXPECT_EQ(server.requests().size(), asked) << "the third run came from the cache";
}

TEST_F(MetadataCliTest, aCacheThatCannotBeReadOrWrittenLosesNothing)
{
    const QString data = QFileInfo(cacheFile()).absolutePath();

    // Nested too deeply to read: set aside when the lookup saves, never a crash.
    const QByteArray deep = QByteArray(70000, '[') + QByteArray(70000, ']');
    ASSERT_TRUE(writeFile(cacheFile(), deep));
    const CliRun looked = run({ QStringLiteral("WALDEN") }, server.url());
    ASSERT_EQ(looked.exitCode, 0) << qPrintable(looked.err);
    // After a successful lookup, exactly one set-aside copy exists, holding the deep file byte for
    // byte.
    const QStringList aside = QDir(data).entryList({ QStringLiteral("MetadataCache.unreadable-*.json") });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(data + QLatin1Char('/') + aside.first()), deep);

    // A save that cannot finish leaves the file as it was and fails the command.
    ASSERT_TRUE(leaveWriteAheadLogMode(fixture)); // a read in WAL mode needs a 32 KB file of its own
    const QByteArray cached = readFile(cacheFile());
    QByteArray other = cached;
    // Renaming the key takes Walden out of the cache, so the next run must look it up and save
    // again.
    other.replace("\"WALDEN\"", "\"OTHER\"");
    ASSERT_TRUE(writeFile(cacheFile(), other));
    // A 256-byte file size cap is too small for the cache, so the save fails with the system's
    // "File too large" error.
    const CliRun full = run({ QStringLiteral("WALDEN") }, server.url(), 256);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains(QStringLiteral("Failed to save metadata cache: File too large\n")))
        << qPrintable(full.err);
    // The cache still matches what was written before the run, so the failed save did not cut the
    // existing file short.
    EXPECT_EQ(readFile(cacheFile()), other);
}

TEST_F(MetadataCliTest, twoLookupsAtOnceKeepBothRecords)
{
    // The first lookup's answer is held back until the second has saved: its own save must take
    // in what the second wrote meanwhile instead of writing the cache it read at start.
    server.setHandler([](const HttpRequest& request) {
        HttpResponse response = HttpResponse::notFound();
        // Decodes the query and turns '+' into spaces so that the title "Book 1" can be found in
        // it.
        const QString query = QString::fromUtf8(QByteArray::fromPercentEncoding(request.query).replace('+', ' '));
        if (query.contains(QStringLiteral("Book 1")))
            response.delayMs = 1500;
        return response;
    });
    QProcess slow;
    startCli(slow, { QStringLiteral("BOOK1") }, server.url());
    // Polls until the slow run's request is held by the server, so the quick run starts while the
    // slow one is still waiting.
    for (QDeadlineTimer deadline(30000); server.inFlight() == 0 && !deadline.hasExpired();)
        QThread::msleep(10);
    ASSERT_EQ(server.inFlight(), 1) << "the first lookup never asked";
    const CliRun quick = run({ QStringLiteral("BOOK2") }, server.url());
    ASSERT_EQ(quick.exitCode, 0) << qPrintable(quick.err);
    ASSERT_TRUE(slow.waitForFinished(60000));
    EXPECT_EQ(slow.exitCode(), 0) << slow.readAllStandardError().toStdString();

    QStringList keys = QJsonDocument::fromJson(readFile(cacheFile())).object().keys();
    keys.sort();
    // Both keys present means the slow run's later save merged in BOOK2 instead of overwriting it.
    EXPECT_EQ(keys, (QStringList { QStringLiteral("BOOK1"), QStringLiteral("BOOK2") }));
}

TEST_F(MetadataCliTest, refreshAsksTheOnlineServicesAgain)
{
    server.setHandler([](const HttpRequest&) { return HttpResponse::json(googleVolume); });
    const CliRun first = run({ QStringLiteral("BOOK3"), QStringLiteral("--json") }, server.url());
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    const QJsonObject metadata
        = QJsonDocument::fromJson(first.out.toUtf8()).object().value(QStringLiteral("metadata")).toObject();
    EXPECT_EQ(metadata.value(QStringLiteral("publisher")).toString(), QStringLiteral("Online House"));
    EXPECT_EQ(metadata.value(QStringLiteral("sources")).toArray(),
        QJsonArray { QStringLiteral("Online lookup (by title/author)") });
    // Book 3 has no ISBN, and Google Books answered with a match, so the title search was the only
    // request.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("q")),
        QStringLiteral("intitle:\"Book 3\" inauthor:\"Author\""));

    EXPECT_EQ(run({ QStringLiteral("BOOK3") }, server.url()).exitCode, 0);
    // The second plain run was answered from the cache.
    EXPECT_EQ(server.requests().size(), 1);
    server.setHandler([](const HttpRequest&) {
        return HttpResponse::json(R"({"items": [{"volumeInfo": {"publisher": "New House"}}]})");
    });
    const CliRun refreshed = run({ QStringLiteral("BOOK3"), QStringLiteral("--refresh") }, server.url());
    EXPECT_EQ(refreshed.exitCode, 0);
    EXPECT_TRUE(refreshed.out.contains(QStringLiteral("Publisher: New House"))) << qPrintable(refreshed.out);
    // Only --refresh made a new request, and the new publisher replaced the cached one.
    EXPECT_EQ(server.requests().size(), 2);
}

// A refresh during an outage, or one the services answer with nothing, keeps the good record.
TEST_F(MetadataCliTest, refreshNeverReplacesAGoodRecordWithAnEmptyOne)
{
    server.setHandler([](const HttpRequest&) { return HttpResponse::json(googleVolume); });
    ASSERT_EQ(run({ QStringLiteral("BOOK3") }, server.url()).exitCode, 0);

    server.setHandler([](const HttpRequest&) { return HttpResponse::json("{}", 503); });
    const CliRun outage = run({ QStringLiteral("BOOK3"), QStringLiteral("--refresh") }, server.url());
    // The refresh fails with exit code 1, yet the output still shows the publisher from the good
    // cached record.
    EXPECT_EQ(outage.exitCode, 1);
    EXPECT_TRUE(outage.out.contains(QStringLiteral("Publisher: Online House"))) << qPrintable(outage.out);
    EXPECT_EQ(outage.err,
        QStringLiteral("The online lookup failed, so nothing new was cached: Google Books: The server answered 503 "
                       "Service Unavailable.\n"));
    const CliRun offline
        = run({ QStringLiteral("BOOK3"), QStringLiteral("--refresh") }, LoopbackHttpServer::closedPortUrl());
    EXPECT_EQ(offline.exitCode, 1);
    EXPECT_TRUE(offline.out.contains(QStringLiteral("Publisher: Online House"))) << qPrintable(offline.out);

    // Every request now gets 404, so the refresh finds nothing. It still exits with 0, and the
    // earlier publisher stays in place.
    server.setHandler([](const HttpRequest&) { return HttpResponse::notFound(); });
    const CliRun nothing
        = run({ QStringLiteral("BOOK3"), QStringLiteral("--refresh"), QStringLiteral("--json") }, server.url());
    EXPECT_EQ(nothing.exitCode, 0) << qPrintable(nothing.err);
    const QJsonObject metadata
        = QJsonDocument::fromJson(nothing.out.toUtf8()).object().value(QStringLiteral("metadata")).toObject();
    EXPECT_EQ(metadata.value(QStringLiteral("publisher")).toString(), QStringLiteral("Online House"));
}

// One byte every second, without end: the lookup gives up when the 15-second deadline runs out.
TEST_F(MetadataCliTest, aDrippingServerCannotHoldALookup)
{
    server.setHandler([](const HttpRequest& request) {
        // Only the Google Books path drips; at 1000 ms per byte, 100000 bytes would take more than
        // a day.
        return request.path == "/books/v1/volumes" ? HttpResponse::dripping(1000, QByteArray(100000, ' '))
                                                   : HttpResponse::notFound();
    });
    QProcess process;
    startCli(process, { QStringLiteral("BOOK3") }, server.url());
    ASSERT_TRUE(process.waitForFinished(60000)) << "still waiting after a minute";
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
        QStringLiteral("The online lookup failed, so nothing new was cached: Google Books: No complete answer within "
                       "15 seconds.\n"));
    // A lookup that timed out stores nothing.
    EXPECT_FALSE(QFile::exists(cacheFile()));
}

TEST_F(MetadataCliTest, badUsageAndUnknownBooksAreReported)
{
    // No book and no --all is a usage error with exit code 2, and nothing is printed on stdout.
    const CliRun none = run({}, LoopbackHttpServer::closedPortUrl());
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.out.isEmpty());
    // --all together with a book id is also a usage error.
    EXPECT_EQ(run({ QStringLiteral("--all"), QStringLiteral("WALDEN") }, server.url()).exitCode, 2);
    const CliRun unknown = run({ QStringLiteral("NOPE") }, server.url());
    EXPECT_EQ(unknown.exitCode, 1);
    // An unknown id exits with 1 and prints exactly one line of error.
    EXPECT_EQ(unknown.err.count(u'\n'), 1) << qPrintable(unknown.err);
}

TEST_F(MetadataCliTest, allBooksEndWithTheSummary)
{
    // The queries for Book 1, Book 10 and Book 11 get 404, and the other ten books, Walden among
    // them, get a match, which gives 10 of 13.
    server.setHandler([](const HttpRequest& request) {
        return request.queryValue(QStringLiteral("q")).contains(QStringLiteral("Book 1"))
            ? HttpResponse::notFound() // matches "Book 1", "Book 10" and "Book 11"
            : HttpResponse::json(googleVolume);
    });
    const CliRun all = run({ QStringLiteral("--all") }, server.url());
    ASSERT_EQ(all.exitCode, 0) << qPrintable(all.err);
    EXPECT_EQ(all.out, QStringLiteral("Found metadata for 10 of 13 books\n"));
    EXPECT_FALSE(all.err.contains(u'#')) << "no progress bar off a terminal";

    QFile cache(cacheFile());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    // All 13 books are cached, the three "nothing found" answers included.
    EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object().size(), 13);
}

TEST_F(MetadataCliTest, failedLookupsAreNotCachedAndMissingOnesCanBeRetried)
{
    // Google Books refuses, Open Library drops the connection: nothing is known about any book.
    server.setHandler([](const HttpRequest& request) {
        // Google Books is told apart by its path; every other request is taken to be for Open
        // Library.
        return request.path == "/books/v1/volumes" ? HttpResponse::json("{}", 429) : HttpResponse::dropped();
    });
    const CliRun refused = run({ QStringLiteral("--all") }, server.url());
    EXPECT_EQ(refused.exitCode, 1);
    // Walden's record comes from its package and library entry, but the lookup by ISBN failed too.
    EXPECT_EQ(refused.out, QStringLiteral("Found metadata for 1 of 13 books; 13 could not be looked up\n"));
    EXPECT_EQ(refused.err,
        QStringLiteral("13 of the books could not be looked up online and will be asked for again next time: Google "
                       "Books: The server answered 429 Too Many Requests.\n"));
    // Since every lookup failed, no cache file was written.
    EXPECT_FALSE(QFile::exists(cacheFile()));

    // Answered, but only some books are known: the others are cached as "nothing found".
    server.setHandler([](const HttpRequest& request) {
        return request.queryValue(QStringLiteral("q")).contains(QStringLiteral("Book 1"))
            ? HttpResponse::notFound()
            : HttpResponse::json(googleVolume);
    });
    const CliRun answered = run({ QStringLiteral("--all"), QStringLiteral("--json") }, server.url());
    EXPECT_EQ(answered.exitCode, 0) << qPrintable(answered.err);
    const QJsonObject summary = QJsonDocument::fromJson(answered.out.toUtf8()).object();
    EXPECT_EQ(summary.value(QStringLiteral("summary")).toString(), QStringLiteral("Found metadata for 10 of 13 books"));
    // A "nothing found" answer does not count as a failed lookup.
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(), 0);
    QFile cache(cacheFile());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object().size(), 13);
    cache.close();

    // Once the services know them, a plain run answers from the cache; retrying asks only for the three.
    server.setHandler([](const HttpRequest&) { return HttpResponse::json(googleVolume); });
    server.clearRequests();
    EXPECT_EQ(
        run({ QStringLiteral("--all") }, server.url()).out, QStringLiteral("Found metadata for 10 of 13 books\n"));
    // The cached "nothing found" answers are trusted, so no service is asked even though all of
    // them would now find a match.
    EXPECT_TRUE(server.requests().isEmpty());
    const CliRun retried = run({ QStringLiteral("--all"), QStringLiteral("--retry-missing") }, server.url());
    EXPECT_EQ(retried.exitCode, 0) << qPrintable(retried.err);
    EXPECT_EQ(retried.out, QStringLiteral("Found metadata for 13 of 13 books\n"));
    // Only the three books cached as "nothing found" are asked again. Google Books finds each one,
    // so each needs a single request.
    EXPECT_EQ(server.requests().size(), 3);
    // --retry-missing needs --all, so using it with one book is a usage error.
    EXPECT_EQ(run({ QStringLiteral("--retry-missing"), QStringLiteral("BOOK1") }, server.url()).exitCode, 2);
}

TEST_F(MetadataCliTest, interruptCancelsTheBulkLookupCleanly)
{
    server.setHandler([](const HttpRequest&) { return HttpResponse::stalled(); });
    QProcess process;
    startCli(process, { QStringLiteral("--all") }, server.url());
    // Stalled answers never finish, so the run is interrupted after exactly four requests have
    // reached the server.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 4; }, 20000));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000));
    // NormalExit means the CLI caught the signal and exited on its own rather than being killed by
    // it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus 2, the number of SIGINT, the usual exit code for a program ended by an
    // interrupt.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("Cancelled after 4 of 13 books\n"));
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_FALSE(QFile::exists(cacheFile())) << "cancelled lookups store nothing";
}
