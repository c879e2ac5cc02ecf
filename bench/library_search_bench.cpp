// Searching every passage and note of the library: building the folded index once per load,
// then one query (all its terms, grouped by book in the sidebar's order) per keystroke.
#include "bench_library.h"
#include "browse/library_list.h"
#include "browse/library_search.h"

#include <benchmark/benchmark.h>

using namespace pagelark;

namespace {

BenchLibrary& library()
{
    static BenchLibrary instance({ .books = 200, .annotations = 20000, .seed = 7 });
    return instance;
}

struct Indexed {
    Indexed()
        : index(library().books())
    {
        const LocalizedText text;
        const BookListIndex sidebar(index.books(), text);
        for (const qsizetype position : filteredBookPositions(sidebar, BookFilter()))
            order.append(index.books()[position].assetId);
    }

    LibrarySearchIndex index;
    QStringList order;
};

Indexed& indexed()
{
    static Indexed instance;
    return instance;
}

void searchIndexBuild(benchmark::State& state)
{
    const QList<Book>& books = library().books();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const LibrarySearchIndex index(books);
        bytes = index.textSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["annotations"] = double(indexed().index.annotationCount());
    state.counters["MiB"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(searchIndexBuild)->Unit(benchmark::kMillisecond);

// Every passage and note with an accent, so each one takes ICU's path instead of the ASCII one.
void searchIndexBuildAccented(benchmark::State& state)
{
    QList<Book> books = library().books();
    for (Book& book : books) {
        for (Annotation& a : book.annotations) {
            if (a.selectedText)
                a.selectedText->replace(u'e', u'é');
            if (a.note)
                a.note->replace(u'e', u'é');
        }
    }
    for (auto _ : state) {
        const LibrarySearchIndex index(books);
        benchmark::DoNotOptimize(index.textSize());
    }
}
BENCHMARK(searchIndexBuildAccented)->Unit(benchmark::kMillisecond);

void searchQuery(benchmark::State& state, const QString& query)
{
    const Indexed& data = indexed();
    qsizetype hits = 0;
    for (auto _ : state) {
        const LibrarySearchResult result = searchLibrary(data.index, query, data.order);
        hits = result.hitCount;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    state.SetLabel(query.toStdString());
}
// A common word, a rarer one, two and three words, a word's first letters, one letter (nearly
// everything matches), a word that is nowhere, and an accented query.
BENCHMARK_CAPTURE(searchQuery, common, QStringLiteral("river"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchQuery, rarer, QStringLiteral("lantern"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchQuery, twoWords, QStringLiteral("quiet river"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchQuery, threeWords, QStringLiteral("the memory winter"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchQuery, prefix, QStringLiteral("wand"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchQuery, oneLetter, QStringLiteral("e"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchQuery, nowhere, QStringLiteral("zyzzyva"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchQuery, accented, QStringLiteral("Mémoire"))->Unit(benchmark::kMillisecond);

} // namespace
