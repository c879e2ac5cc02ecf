/*
 * Builds the library the benchmarks read. It uses the folder named by PAGELARK_BENCH_LIBRARY, or
 * else writes a generated one into a temporary folder. Defaults, folder access and a reader are
 * then wired over it under a temporary profile, and books() loads the live library once and keeps
 * it.
 */
#include "bench_library.h"

#include "platform/app_paths.h"

using namespace pagelark;

BenchLibrary::BenchLibrary(const sample::GeneratorOptions& fallback)
{
    AppPaths::setProfileFolder(profile.path());
    folder = qEnvironmentVariable("PAGELARK_BENCH_LIBRARY");
    if (folder.isEmpty()) {
        folder = generated.path();
        QString error;
        if (!sample::writeGeneratedLibrary(folder, fallback, &error))
            qFatal("%s", qPrintable(error));
    }
    defaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
    access = std::make_unique<DataFolderAccess>(*defaults, profile.path());
    access->setFolderForThisRun(folder);
    reader = std::make_unique<AppleBooksReader>(*access);
}

const QList<Book>& BenchLibrary::books()
{
    if (!m_books) {
        auto result = reader->loadLiveLibrary(false);
        if (!result)
            qFatal("The benchmark library did not load: %s", qPrintable(description(result.error())));
        m_books = std::move(result).value();
    }
    return *m_books;
}
