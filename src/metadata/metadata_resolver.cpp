#include "metadata/metadata_resolver.h"

#include "metadata/epub_reader.h"
#include "metadata/metadata_cache_store.h"

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

namespace pagelark {

namespace {

// Only what the layers read, so a resolution does not copy the book's annotations.
Book lookupFields(const Book& book)
{
    Book fields;
    fields.id = book.id;
    fields.assetId = book.assetId;
    fields.title = book.title;
    fields.author = book.author;
    fields.path = book.path;
    fields.epubId = book.epubId;
    fields.language = book.language;
    return fields;
}

bool titleQualifies(const Book& book)
{
    return !book.title.isEmpty() && book.title != missingBookDataTitle;
}

} // namespace

QThreadPool& metadataThreadPool()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(8);
        return p;
    }();
    return *pool;
}

bool isComplete(const BookMetadata& m)
{
    return m.publisher && m.publishedDate && m.bookDescription && m.pageCount;
}

BookMetadata resolveMetadataNow(const Book& book, bool forceRefresh, MetadataCacheStore& cache,
    const BookMetadataService& service, const std::function<bool()>& isCancelled)
{
    if (!forceRefresh) {
        if (std::optional<BookMetadata> cached = cache.cachedMetadata(book.assetId))
            return *cached;
    }

    BookMetadata record;
    if (book.epubId) {
        if (const std::optional<QString> isbn = normalizeISBN(*book.epubId)) {
            record.isbn = isbn;
            record.sources = { libraryISBNSource };
        }
    }
    if (book.language && !book.language->isEmpty())
        record.language = book.language;

    if (book.path) {
        if (const std::optional<BookMetadata> fromPackage = readEPUBMetadata(*book.path))
            record.fillMissing(*fromPackage, epubFileSource);
    }

    if (record.isbn) {
        if (!isComplete(record)) {
            if (const std::optional<BookMetadata> found = service.lookupByISBN(*record.isbn, isCancelled)) {
                record.fillMissing(*found, onlineByISBNSource);
            } else if (titleQualifies(book)) {
                if (const std::optional<BookMetadata> byTitle
                    = service.lookupByTitleAuthor(book.title, book.author, isCancelled))
                    record.fillMissing(*byTitle, onlineByTitleAuthorSource);
            }
        }
    } else if (titleQualifies(book)) {
        if (const std::optional<BookMetadata> byTitle
            = service.lookupByTitleAuthor(book.title, book.author, isCancelled))
            record.fillMissing(*byTitle, onlineByTitleAuthorSource);
    }

    if (isCancelled && isCancelled())
        return record;
    // Whole seconds, as the cache file keeps them, so the record read back equals this one.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    record.fetchDate = now.addMSecs(-now.time().msec());
    cache.store(record, book.assetId);
    return record;
}

QFuture<BookMetadata> resolveMetadata(const Book& book, bool forceRefresh)
{
    return resolveMetadata(book, forceRefresh, MetadataCacheStore::shared(), BookMetadataService());
}

QFuture<BookMetadata> resolveMetadata(const Book& book, bool forceRefresh, MetadataCacheStore& cache,
    BookMetadataService service, CancellationFlag cancelled)
{
    return QtConcurrent::run(&metadataThreadPool(),
        [fields = lookupFields(book), forceRefresh, &cache, service = std::move(service),
            cancelled = std::move(cancelled)](QPromise<BookMetadata>& promise) {
            const auto isCancelled
                = [&promise, &cancelled] { return promise.isCanceled() || (cancelled && cancelled->load()); };
            promise.addResult(resolveMetadataNow(fields, forceRefresh, cache, service, isCancelled));
        });
}

} // namespace pagelark
