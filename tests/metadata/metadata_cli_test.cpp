#include "support/apple_books_fixture.h"
#include "support/child_process.h"
#include "support/epub_folder.h"
#include "support/file_contents.h"
#include "support/loopback_http_server.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace pagelark::test;

namespace {

const QByteArray googleVolume = R"({"items": [{"volumeInfo": {"publisher": "Online House",
    "publishedDate": "2011", "description": "From the web.", "pageCount": 300}}]})";

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real pagelark-cli on a fixture library with its own profile; the online services are a
// server on 127.0.0.1 (or nothing at all).
class MetadataCliTest : public testing::Test {
protected:
    MetadataCliTest()
        : fixture(documents())
    {
        const QString walden = root.filePath(QStringLiteral("Books/Walden.epub"));
        writeEpubFolder(walden, packageDocument(QStringLiteral(R"(
            <dc:publisher>Ticknor and Fields</dc:publisher>
            <dc:date>1854</dc:date>
            <dc:description>Life in the woods.</dc:description>
            <dc:subject>Nature</dc:subject>)")));
        fixture.addBook({ .assetId = QStringLiteral("WALDEN"),
            .title = QStringLiteral("Walden"),
            .author = QStringLiteral("Henry David Thoreau"),
            .path = walden,
            .epubId = QStringLiteral("urn:isbn:9780306406157"),
            .language = QStringLiteral("en") });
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
    QString cacheFile() const { return root.filePath(QStringLiteral("profile/data/MetadataCache.json")); }

    void startCli(QProcess& process, const QStringList& args, const QUrl& services)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PAGELARK_PROFILE_DIR"), root.filePath(QStringLiteral("profile")));
        environment.insert(QStringLiteral("PAGELARK_GOOGLE_BOOKS_URL"), services.toString());
        environment.insert(QStringLiteral("PAGELARK_OPEN_LIBRARY_URL"), services.toString());
        process.setProcessEnvironment(environment);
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
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
    }

    QTemporaryDir root;
    AppleBooksFixture fixture;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(MetadataCliTest, oneBookOfflineFromItsPackage)
{
    const CliRun plain = run({ QStringLiteral("WALDEN") }, LoopbackHttpServer::closedPortUrl());
    ASSERT_EQ(plain.exitCode, 0) << qPrintable(plain.err);
    EXPECT_TRUE(plain.out.startsWith(QStringLiteral("Walden\nHenry David Thoreau\n"))) << qPrintable(plain.out);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Publisher: Ticknor and Fields"))) << qPrintable(plain.out);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("ISBN:      9780306406157")));
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Sources:   Apple Books library, EPUB file")));
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Life in the woods.")));

    const CliRun json = run({ QStringLiteral("WALDEN"), QStringLiteral("--json") }, server.url());
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("assetId")).toString(), QStringLiteral("WALDEN"));
    const QJsonObject metadata = object.value(QStringLiteral("metadata")).toObject();
    EXPECT_EQ(metadata.value(QStringLiteral("publishedDate")).toString(), QStringLiteral("1854"));
    EXPECT_EQ(metadata.value(QStringLiteral("subjects")).toArray(), QJsonArray { QStringLiteral("Nature") });
    // The second run came from the cache: the server was never asked.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MetadataCliTest, aCacheThatCannotBeReadOrWrittenLosesNothing)
{
    const QString data = QFileInfo(cacheFile()).absolutePath();

    // Nested too deeply to read: set aside when the lookup saves, never a crash.
    const QByteArray deep = QByteArray(70000, '[') + QByteArray(70000, ']');
    ASSERT_TRUE(writeFile(cacheFile(), deep));
    const CliRun looked = run({ QStringLiteral("WALDEN") }, LoopbackHttpServer::closedPortUrl());
    ASSERT_EQ(looked.exitCode, 0) << qPrintable(looked.err);
    const QStringList aside = QDir(data).entryList({ QStringLiteral("MetadataCache.unreadable-*.json") });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(data + QLatin1Char('/') + aside.first()), deep);

    // A save that cannot finish leaves the file as it was and fails the command.
    ASSERT_TRUE(leaveWriteAheadLogMode(fixture)); // a read in WAL mode needs a 32 KB file of its own
    const QByteArray cached = readFile(cacheFile());
    QByteArray other = cached;
    other.replace("\"WALDEN\"", "\"OTHER\"");
    ASSERT_TRUE(writeFile(cacheFile(), other));
    const CliRun full = run({ QStringLiteral("WALDEN") }, LoopbackHttpServer::closedPortUrl(), 256);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains(QStringLiteral("Failed to save metadata cache: File too large\n")))
        << qPrintable(full.err);
    EXPECT_EQ(readFile(cacheFile()), other);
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
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("q")),
        QStringLiteral("intitle:\"Book 3\" inauthor:\"Author\""));

    EXPECT_EQ(run({ QStringLiteral("BOOK3") }, server.url()).exitCode, 0);
    EXPECT_EQ(server.requests().size(), 1);
    server.setHandler([](const HttpRequest&) { return HttpResponse::notFound(); });
    const CliRun refreshed = run({ QStringLiteral("BOOK3"), QStringLiteral("--refresh") }, server.url());
    EXPECT_EQ(refreshed.exitCode, 0);
    EXPECT_TRUE(refreshed.out.contains(QStringLiteral("No additional metadata found for this book.")))
        << qPrintable(refreshed.out);
    EXPECT_EQ(server.requests().size(), 3); // Google Books, then Open Library
}

TEST_F(MetadataCliTest, badUsageAndUnknownBooksAreReported)
{
    const CliRun none = run({}, LoopbackHttpServer::closedPortUrl());
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(run({ QStringLiteral("--all"), QStringLiteral("WALDEN") }, server.url()).exitCode, 2);
    const CliRun unknown = run({ QStringLiteral("NOPE") }, server.url());
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err.count(u'\n'), 1) << qPrintable(unknown.err);
}

TEST_F(MetadataCliTest, allBooksEndWithTheSummary)
{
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
    EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object().size(), 13);
}

TEST_F(MetadataCliTest, interruptCancelsTheBulkLookupCleanly)
{
    server.setHandler([](const HttpRequest&) { return HttpResponse::stalled(); });
    QProcess process;
    startCli(process, { QStringLiteral("--all") }, server.url());
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 4; }, 20000));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("Cancelled after 4 of 13 books\n"));
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_FALSE(QFile::exists(cacheFile())) << "cancelled lookups store nothing";
}
