/*
 * Times reading the benchmark library: a full live load, fetching the first loaded book's
 * annotations, and sorting that book's annotations into reading order. All three share one static
 * BenchLibrary of 200 books and 20,000 annotations, built on first use. The fetch and sort
 * benchmarks do an untimed load first to pick their book.
 */
#include "bench_library.h"
#include "library/reading_order.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace pagelark;

namespace {

BenchLibrary& library()
{
    static BenchLibrary instance({ .books = 200, .annotations = 20000, .seed = 7 });
    return instance;
}

void loadLiveLibrary(benchmark::State& state)
{
    AppleBooksReader& reader = *library().reader;
    qsizetype annotations = 0;
    for (auto _ : state) {
        auto books = reader.loadLiveLibrary(false);
        if (!books)
            state.SkipWithError("load failed");
        annotations = 0;
        for (const Book& book : books.value())
            annotations += book.annotations.size();
        benchmark::DoNotOptimize(books);
    }
    state.counters["annotations"] = double(annotations);
    state.SetItemsProcessed(state.iterations() * annotations);
}
BENCHMARK(loadLiveLibrary)->Unit(benchmark::kMillisecond);

void fetchAnnotationsOfLargestBook(benchmark::State& state)
{
    AppleBooksReader& reader = *library().reader;
    const auto books = reader.loadLiveLibrary(false);
    // An empty asset id when the load fails or returns no books.
    const QString assetId = books && !books.value().isEmpty() ? books.value().first().assetId : QString();
    for (auto _ : state) {
        auto annotations = reader.fetchAnnotations(assetId);
        benchmark::DoNotOptimize(annotations);
    }
}
BENCHMARK(fetchAnnotationsOfLargestBook)->Unit(benchmark::kMillisecond);

void sortLargestBookInReadingOrder(benchmark::State& state)
{
    const auto books = library().reader->loadLiveLibrary(false);
    QList<Annotation> shuffled
        = books && !books.value().isEmpty() ? books.value().first().annotations : QList<Annotation>();
    // The fixed seed 3 makes every run shuffle the same way. Each iteration sorts a fresh copy, so
    // it never receives already-sorted input.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    for (auto _ : state) {
        QList<Annotation> annotations = shuffled;
        sortInReadingOrder(annotations);
        benchmark::DoNotOptimize(annotations);
    }
    // Items are annotations sorted: iterations × the book's annotation count.
    state.SetItemsProcessed(state.iterations() * shuffled.size());
}
BENCHMARK(sortLargestBookInReadingOrder)->Unit(benchmark::kMicrosecond);

} // namespace
