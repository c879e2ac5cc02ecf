#pragma once

#include "library/book.h"
#include "metadata/book_metadata.h"
#include "metadata/book_metadata_service.h"

#include <QFuture>
#include <QString>

#include <optional>
#include <stop_token>

namespace pagelark {

class MetadataCacheStore;

// The names written to `sources`, shown to the user.
inline const QString libraryISBNSource = QStringLiteral("Apple Books library");
inline const QString epubFileSource = QStringLiteral("EPUB file");
inline const QString onlineByISBNSource = QStringLiteral("Online lookup (by ISBN)");
inline const QString onlineByTitleAuthorSource = QStringLiteral("Online lookup (by title/author)");

// How a resolution treats the record cached for the book.
enum class CacheUse {
    answer, // any cached record is the answer, even one without content
    retryEmpty, // a cached record without content is looked up again
    refresh, // every layer is redone (the panel's Refresh, the CLI's --refresh)
};

struct MetadataResolution {
    // The record to show: the one just assembled, or the cached one it was not allowed to replace.
    BookMetadata metadata;
    // Why an online service gave no usable answer; empty when every service asked answered.
    QString failure;

    bool failed() const { return !failure.isEmpty(); }
};

// A record is complete once these four are known; online lookups are then skipped.
bool isComplete(const BookMetadata& metadata);

// Whether a freshly assembled record may replace what the cache holds. A failure is not an
// answer: when a service failed, the record is kept only if another service still found the
// book online and nothing with content is cached. And a record with content is never replaced
// by one without.
bool mayCache(
    const BookMetadata& record, bool onlineFailed, bool foundOnline, const std::optional<BookMetadata>& cached);

// The layers, cheapest first: cache, the library's ISBN and language, the EPUB package, then the
// online lookups. The file layers run on the global thread pool, the lookups asynchronously over
// the service's client, so no thread waits for the network. The result is cached as mayCache
// allows. Stopping `stop` aborts the request in flight and stores nothing; the future still
// gives the partial record. Cancelling the future does the same, without a result.
QFuture<MetadataResolution> resolveMetadata(const Book& book, CacheUse cacheUse, MetadataCacheStore& cache,
    const BookMetadataService& service, std::stop_token stop = {});

} // namespace pagelark
