// Naming the chapter of every annotation of the library: reading each book's package once (the
// tables, from a cold cache; files in the system's cache), then resolving every annotation's
// location against the cached tables.
#include "bench_library.h"
#include "metadata/chapter_table_cache.h"

#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

using namespace pagelark;

namespace {

BenchLibrary& library()
{
    static BenchLibrary instance({ .books = 200, .annotations = 20000, .seed = 7, .epubFolders = true });
    return instance;
}

void readTables(ChapterTableCache& cache, const QList<Book>& books)
{
    for (const Book& book : books)
        cache.tableFor(book.assetId, book.path);
}

void chapterTablesRead(benchmark::State& state)
{
    const QList<Book>& books = library().books();
    qsizetype tables = 0;
    for (auto _ : state) {
        ChapterTableCache cache;
        readTables(cache, books);
        tables = 0;
        for (const Book& book : books)
            tables += cache.tableFor(book.assetId, book.path) != nullptr;
    }
    state.counters["books"] = double(books.size());
    state.counters["tables"] = double(tables);
}
BENCHMARK(chapterTablesRead)->Unit(benchmark::kMillisecond);

// The same on the global thread pool, as a load would do it.
void chapterTablesReadInParallel(benchmark::State& state)
{
    const QList<Book>& books = library().books();
    for (auto _ : state) {
        ChapterTableCache cache;
        QtConcurrent::blockingMap(books, [&cache](const Book& book) { cache.tableFor(book.assetId, book.path); });
    }
    state.counters["threads"] = double(QThreadPool::globalInstance()->maxThreadCount());
}
BENCHMARK(chapterTablesReadInParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void chapterOfEveryAnnotation(benchmark::State& state)
{
    const QList<Book>& books = library().books();
    ChapterTableCache cache;
    readTables(cache, books);
    qsizetype annotations = 0;
    qsizetype named = 0;
    for (auto _ : state) {
        annotations = 0;
        named = 0;
        for (const Book& book : books) {
            const std::shared_ptr<const ChapterTable> table = cache.tableFor(book.assetId, book.path);
            for (const Annotation& a : book.annotations) {
                named += resolveChapter(table.get(), a.locationText, std::nullopt).has_value();
                ++annotations;
            }
        }
    }
    state.counters["annotations"] = double(annotations);
    state.counters["named"] = double(named);
    state.SetItemsProcessed(state.iterations() * annotations);
}
BENCHMARK(chapterOfEveryAnnotation)->Unit(benchmark::kMillisecond);

} // namespace
