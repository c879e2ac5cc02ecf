#pragma once

#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "platform/user_defaults.h"
#include "sample_library.h"

#include <QTemporaryDir>

#include <memory>

// The library under measurement: PAGELARK_BENCH_LIBRARY (a folder written by make-sample-library,
// as scripts/bench does) or, without it, one generated from `fallback` in a temporary folder.
struct BenchLibrary {
    explicit BenchLibrary(const pagelark::sample::GeneratorOptions& fallback);

    // The live library, read once and kept.
    const QList<pagelark::Book>& books();

    QTemporaryDir profile;
    QTemporaryDir generated;
    QString folder;
    std::unique_ptr<pagelark::UserDefaults> defaults;
    std::unique_ptr<pagelark::DataFolderAccess> access;
    std::unique_ptr<pagelark::AppleBooksReader> reader;

private:
    std::optional<QList<pagelark::Book>> m_books;
};
