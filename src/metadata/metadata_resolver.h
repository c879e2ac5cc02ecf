#pragma once

#include "library/book.h"
#include "metadata/book_metadata.h"
#include "metadata/book_metadata_service.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace pagelark {

class MetadataCacheStore;

// The names written to `sources`, shown to the user.
inline const QString libraryISBNSource = QStringLiteral("Apple Books library");
inline const QString epubFileSource = QStringLiteral("EPUB file");
inline const QString onlineByISBNSource = QStringLiteral("Online lookup (by ISBN)");
inline const QString onlineByTitleAuthorSource = QStringLiteral("Online lookup (by title/author)");

// Shared by whoever may stop a resolution; unlike cancelling the future, it still lets the
// caller read the partial record.
using CancellationFlag = std::shared_ptr<std::atomic<bool>>;
inline CancellationFlag makeCancellationFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}

// The pool resolutions run on: their requests block a thread for up to the time-out, so they do
// not take the global pool's few threads.
QThreadPool& metadataThreadPool();

// A record is complete once these four are known; online lookups are then skipped.
bool isComplete(const BookMetadata& metadata);

// The layers, cheapest first: cache, the library's ISBN and language, the EPUB package, then the
// online lookups. Every result is cached unless `isCancelled` holds before storing; the record is
// returned either way. Blocks the calling thread.
BookMetadata resolveMetadataNow(const Book& book, bool forceRefresh, MetadataCacheStore& cache,
    const BookMetadataService& service, const std::function<bool()>& isCancelled = {});

// The same on the metadata pool, with the shared cache and the services from the environment.
// Cancelling the future, or setting `cancelled`, aborts requests in flight and stores nothing.
QFuture<BookMetadata> resolveMetadata(const Book& book, bool forceRefresh);
QFuture<BookMetadata> resolveMetadata(const Book& book, bool forceRefresh, MetadataCacheStore& cache,
    BookMetadataService service, CancellationFlag cancelled = nullptr);

} // namespace pagelark
