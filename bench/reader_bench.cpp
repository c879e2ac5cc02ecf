#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "library/reading_order.h"
#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "sample_library.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace pagelark;

namespace {

// The library under measurement: PAGELARK_BENCH_LIBRARY (a folder written by make-sample-library,
// as scripts/bench does) or, without it, a smaller generated one in a temporary folder.
struct BenchLibrary {
    BenchLibrary()
    {
        AppPaths::setProfileFolder(profile.path());
        folder = qEnvironmentVariable("PAGELARK_BENCH_LIBRARY");
        if (folder.isEmpty()) {
            folder = generated.path();
            QString error;
            if (!sample::writeGeneratedLibrary(folder, { .books = 200, .annotations = 20000, .seed = 7 }, &error))
                qFatal("%s", qPrintable(error));
        }
        defaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
        access = std::make_unique<DataFolderAccess>(*defaults, profile.path());
        access->setFolderForThisRun(folder);
        reader = std::make_unique<AppleBooksReader>(*access);
    }

    QTemporaryDir profile;
    QTemporaryDir generated;
    QString folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<DataFolderAccess> access;
    std::unique_ptr<AppleBooksReader> reader;
};

BenchLibrary& library()
{
    static BenchLibrary instance;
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
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    for (auto _ : state) {
        QList<Annotation> annotations = shuffled;
        sortInReadingOrder(annotations);
        benchmark::DoNotOptimize(annotations);
    }
    state.SetItemsProcessed(state.iterations() * shuffled.size());
}
BENCHMARK(sortLargestBookInReadingOrder)->Unit(benchmark::kMicrosecond);

} // namespace
