// Bulk metadata lookup: a library answered entirely from the cache, and one answered by a local
// server that takes 50 ms per request (four requests in flight at a time). Reading a package
// document that lists a great many subjects.
#include "metadata/bulk_metadata_lookup.h"
#include "metadata/epub_reader.h"
#include "metadata/metadata_cache_store.h"

#include "support/epub_folder.h"
#include "support/loopback_http_server.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pagelark;
using test::HttpRequest;
using test::HttpResponse;
using test::LoopbackHttpServer;

namespace {

// Shared by the book list and by SetItemsProcessed, so items per second count books.
constexpr int bookCount = 100;

// The books carry only an id, a title and an author; they have no path and no annotations.
QList<Book> library()
{
    QList<Book> books;
    for (int i = 0; i < bookCount; ++i) {
        Book b;
        b.assetId = QStringLiteral("asset-%1").arg(i);
        b.title = QStringLiteral("Title %1").arg(i);
        b.author = QStringLiteral("Author %1").arg(i);
        books.append(b);
    }
    return books;
}

// The slot is connected before start(), so a stop during the run is not missed. When start()
// finishes at once, isRunning() is already false and exec() is skipped; otherwise the loop would
// wait for a signal that has already passed.
void runToEnd(BulkMetadataLookup& lookup, const QList<Book>& books)
{
    QEventLoop loop;
    QObject::connect(&lookup, &BulkMetadataLookup::isRunningChanged, &loop, [&] {
        if (!lookup.isRunning())
            loop.quit();
    });
    lookup.start(books);
    if (lookup.isRunning())
        loop.exec();
}

void BM_BulkLookupCached(benchmark::State& state)
{
    QTemporaryDir dir;
    // The cache file sits in a temporary folder that is removed when the benchmark ends.
    MetadataCacheStore cache(dir.filePath(QStringLiteral("MetadataCache.json")));
    const QList<Book> books = library();
    BookMetadata record;
    record.publisher = QStringLiteral("Cached House");
    record.subjects = { QStringLiteral("Fiction") };
    // The same record is stored under every asset id. waitUntilIdle() lets those writes finish
    // before any timing starts.
    for (const Book& book : books)
        cache.store(record, book.assetId);
    cache.waitUntilIdle();
    // Nothing listens here: a cache miss would show up as a failed request, not a fast one.
    HttpClient client;
    BulkMetadataLookup lookup(cache,
        BookMetadataService(client, { LoopbackHttpServer::closedPortUrl(), LoopbackHttpServer::closedPortUrl() }));
    for (auto _ : state)
        runToEnd(lookup, books);
    // The summary comes from the last timed run.
    state.SetLabel(lookup.lastRunSummary().toStdString());
    state.SetItemsProcessed(state.iterations() * bookCount);
}
BENCHMARK(BM_BulkLookupCached)->Unit(benchmark::kMillisecond);

void BM_BulkLookupSlowServer(benchmark::State& state)
{
    LoopbackHttpServer server;
    server.setHandler([](const HttpRequest&) {
        HttpResponse response = HttpResponse::json(
            R"({"items": [{"volumeInfo": {"publisher": "Online House", "publishedDate": "2001", "pageCount": 200}}]})");
        // Each response waits 50 ms, so with four requests in flight, 100 books take at least
        // about 100 × 50 / 4 = 1,250 ms per run.
        response.delayMs = 50;
        return response;
    });
    const QList<Book> books = library();
    HttpClient client;
    QString summary;
    for (auto _ : state) {
        // The folder, cache and lookup are rebuilt untimed, so each run starts with an empty cache
        // and every book goes to the server.
        state.PauseTiming();
        QTemporaryDir dir;
        MetadataCacheStore cache(dir.filePath(QStringLiteral("MetadataCache.json")));
        BulkMetadataLookup lookup(cache, BookMetadataService(client, { server.url(), server.url() }));
        state.ResumeTiming();
        runToEnd(lookup, books);
        // Cache writes are waited for inside the timed part, so the measured time includes them.
        cache.waitUntilIdle();
        summary = lookup.lastRunSummary();
    }
    state.SetLabel(summary.toStdString());
    state.SetItemsProcessed(state.iterations() * bookCount);
}
// Only three runs, and wall-clock time, because most of each run is spent waiting on the server
// rather than on the CPU.
BENCHMARK(BM_BulkLookupSlowServer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PackageWithManySubjects(benchmark::State& state)
{
    QString subjects;
    // Writes range(0) subject elements: 2,000, 20,000 or 200,000, as registered below.
    for (int i = 0; i < state.range(0); ++i)
        subjects += QStringLiteral("<dc:subject>Subject %1</dc:subject>").arg(i);
    const QByteArray package = test::packageDocument(subjects);
    qsizetype kept = 0;
    for (auto _ : state)
        kept = parsePackageDocument(package).subjects.size();
    state.SetLabel(std::to_string(kept) + " subjects kept");
}
BENCHMARK(BM_PackageWithManySubjects)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
