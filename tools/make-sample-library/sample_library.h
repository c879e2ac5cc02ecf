#pragma once

#include <QDateTime>
#include <QString>

namespace pagelark::sample {

// The curated demo library: the entries of demo_library.json, dated relative to `now`, plus the
// awkward rows a real library accumulates, and EPUB package folders under OUTDIR/Books.
bool writeDemoLibrary(const QString& outputFolder, const QDateTime& now, QString* error);

struct GeneratorOptions {
    int books = 2000;
    int annotations = 200000;
    quint64 seed = 1;
    // An EPUB folder per book under OUTDIR/Books (spine, nav or NCX; no text files), named by
    // the library rows, so chapters can be measured. The annotation rows stay the same.
    bool epubFolders = false;
};

// A large, deterministic library for benchmarks: the same options always give the same files.
bool writeGeneratedLibrary(const QString& outputFolder, const GeneratorOptions& options, QString* error);

// Refuses folders that hold something other than an earlier sample library.
bool prepareOutputFolder(const QString& outputFolder, QString* error);

} // namespace pagelark::sample
