/*
 * Performs one library load as a free function meant for a background thread. It reads either the
 * backup, filtered and sorted, or Apple Books' live databases, feeding a live result into the
 * backup when one is given. The returned `LibraryLoad` carries the books (absent on failure), an
 * error message, and the database paths for the watcher.
 */
#include "store/library_loader.h"

#include "backup/backup_store.h"
#include "library/apple_books_reader.h"
#include "store/store_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace pagelark {

QString emptyBackupMessage()
{
    return QCoreApplication::translate(
        "LibraryLoader", "The backup is empty. Load your library from Apple Books at least once to populate it.");
}

QList<Book> libraryFromBackup(QList<Book> books)
{
    // Drops books without annotations, then orders by annotation count, highest first. The stable
    // sort keeps the backup's order among ties: counts 2, 0, 5, 2 become 5, 2, 2.
    books.removeIf([](const Book& book) { return book.annotations.isEmpty(); });
    std::stable_sort(books.begin(), books.end(),
        [](const Book& a, const Book& b) { return a.annotations.size() > b.annotations.size(); });
    return books;
}

LibraryLoad loadLibrary(AppleBooksReader& reader, BackupStore* backup, AnnotationDataSource source, bool includeOrphans)
{
    // Only the colour re-apply passes no backup, and it always reads live.
    Q_ASSERT(backup || source == AnnotationDataSource::Live);
    QElapsedTimer elapsed;
    elapsed.start();
    LibraryLoad load;
    if (source == AnnotationDataSource::Backup) {
        QList<Book> books = libraryFromBackup(backup->loadBooks());
        // The empty list is still published, so the store shows an empty library together with the
        // message.
        if (books.isEmpty())
            load.errorMessage = emptyBackupMessage();
        load.books = std::move(books);
    } else {
        // A load that succeeds has read both databases to the end: it may mark what is gone.
        LiveLoadCoverage coverage;
        // Whole seconds in UTC.
        coverage.loadedAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        coverage.includesOrphans = includeOrphans;
        // Asset IDs are collected only when a backup will receive the coverage.
        auto loaded = reader.loadLiveLibrary(includeOrphans, backup ? &coverage.libraryAssetIds : nullptr);
        if (!loaded) {
            load.errorMessage = description(loaded.error());
        } else {
            if (backup)
                backup->merge(loaded.value(), std::move(coverage));
            load.books = std::move(loaded).value();
            // If the files cannot be located, `databaseFiles` stays empty and the store keeps its
            // previous watch list.
            if (const auto paths = reader.locateDatabaseFiles())
                load.databaseFiles = { paths.value().library, paths.value().annotations };
        }
    }
    qCDebug(lcStore).noquote() << "Loaded from" << optionEnglishLabel(source) << "in" << elapsed.elapsed()
                               << "ms:" << (load.books ? load.books->size() : -1) << "books" << load.errorMessage;
    return load;
}

} // namespace pagelark
