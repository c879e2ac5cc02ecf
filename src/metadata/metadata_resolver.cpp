/*
 * Resolves one book's metadata as a chain of futures. readLocalLayers, on a pool thread, checks
 * the cache and gathers the library ISBN, the language and the package metadata. lookUpOnline asks
 * the service by ISBN and, failing that, by title and author. finish decides whether to store the
 * record and fulfils the promise. A shared Resolution carries state between these steps, which run
 * one after another. A stop from the caller's token or from cancelling the returned future reaches
 * the one stop_source that the online lookups are given.
 */
#include "metadata/metadata_resolver.h"

#include "metadata/epub_reader.h"
#include "metadata/metadata_cache_store.h"
#include "metadata/metadata_log.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent>

#include <functional>
#include <memory>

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
    // Empty titles and the placeholder for missing book data are never searched online.
    return !book.title.isEmpty() && book.title != missingBookDataTitle;
}

// What one resolution carries from layer to layer. Each step starts when the one before it has
// finished, so the steps never touch it at the same time, whichever thread each runs on.
struct Resolution {
    Resolution(const Book& book, CacheUse cacheUse, MetadataCacheStore& cache, const BookMetadataService& service)
        : book(lookupFields(book))
        , cacheUse(cacheUse)
        , cache(cache)
        , service(service)
    { }

    const Book book;
    const CacheUse cacheUse;
    MetadataCacheStore& cache;
    // Held as the resolution's own copy, not a reference to the caller's service.
    const BookMetadataService service;
    // Stopped by the caller's token or by cancelling the future.
    std::stop_source stop;
    // Lives as long as the Resolution, so the caller's stop keeps being forwarded until the
    // resolution is destroyed.
    std::optional<std::stop_callback<std::function<void()>>> forwardCallerStop;
    QPromise<MetadataResolution> promise;

    std::optional<BookMetadata> answerFromCache;
    BookMetadata record;
    QString failure;
    bool foundOnline = false;
};
using ResolutionPointer = std::shared_ptr<Resolution>;

// Stops `source` when `future` is cancelled. The watcher lives on `context`'s thread.
template <typename T> void stopWhenCancelled(const QFuture<T>& future, std::stop_source source, QObject* context)
{
    // Queued to context's thread so the watcher is created where its signals are handled; it
    // deletes itself once the future finishes.
    QMetaObject::invokeMethod(
        context,
        [future, source, context] {
            auto* watcher = new QFutureWatcher<T>(context);
            QObject::connect(
                watcher, &QFutureWatcherBase::canceled, watcher, [source]() mutable { source.request_stop(); });
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
            watcher->setFuture(future);
        },
        Qt::QueuedConnection);
}

// The cache, the library entry and the package: file reads, on a pool thread.
void readLocalLayers(Resolution& r)
{
    if (r.cacheUse != CacheUse::refresh) {
        std::optional<BookMetadata> cached = r.cache.cachedMetadata(r.book.assetId);
        // refresh skips the cache; answer takes any cached record, even an empty one, while other
        // modes take it only when it has content.
        if (cached && (r.cacheUse == CacheUse::answer || cached->hasContent())) {
            r.answerFromCache = std::move(cached);
            return;
        }
    }
    if (r.book.epubId) {
        // The library's own ID becomes the ISBN only when normalizeISBN accepts it.
        if (const std::optional<QString> isbn = normalizeISBN(*r.book.epubId)) {
            r.record.isbn = isbn;
            r.record.sources = { libraryISBNSource };
        }
    }
    if (r.book.language && !r.book.language->isEmpty())
        r.record.language = r.book.language;
    if (r.book.path) {
        if (const std::optional<BookMetadata> fromPackage = readEPUBMetadata(*r.book.path))
            r.record.fillMissing(*fromPackage, epubFileSource);
    }
}

void apply(Resolution& r, const LookupResult& result, const QString& source)
{
    // Only the first failure is kept; a later lookup's failure does not replace it.
    if (result.failed() && r.failure.isEmpty())
        r.failure = result.failure;
    if (result.metadata) {
        // Records any online hit, which mayCache weighs when a lookup also failed.
        r.foundOnline = true;
        r.record.fillMissing(*result.metadata, source);
    }
}

QFuture<void> lookUpByTitleAuthor(const ResolutionPointer& r)
{
    return r->service.lookupByTitleAuthor(r->book.title, r->book.author, r->stop.get_token())
        .then([r](const LookupResult& found) { apply(*r, found, onlineByTitleAuthorSource); });
}

QFuture<void> lookUpOnline(const ResolutionPointer& r)
{
    if (r->answerFromCache)
        return QtFuture::makeReadyFuture();
    if (r->record.isbn) {
        // With an ISBN and a complete record, no online lookup is made.
        if (isComplete(r->record))
            return QtFuture::makeReadyFuture();
        return r->service.lookupByISBN(*r->record.isbn, r->stop.get_token())
            .then([r](const LookupResult& found) {
                apply(*r, found, onlineByISBNSource);
                // Title and author are tried only when the ISBN lookup found nothing and the title
                // qualifies.
                if (found.metadata || !titleQualifies(r->book))
                    return QtFuture::makeReadyFuture();
                return lookUpByTitleAuthor(r);
            })
            .unwrap();
    }
    return titleQualifies(r->book) ? lookUpByTitleAuthor(r) : QtFuture::makeReadyFuture();
}

// On a pool thread: the cache is asked again, as another resolution may have stored meanwhile.
void finish(Resolution& r)
{
    MetadataResolution result { r.record, r.failure };
    // A cache answer is returned as is. A stop returns the gathered record with the failure
    // "Cancelled.". Otherwise the record is stored when mayCache allows it, or a cached record
    // with content replaces it.
    if (r.answerFromCache) {
        qCDebug(lcMetadata) << r.book.assetId << "answered from the cache";
        result.metadata = *r.answerFromCache;
    } else if (r.stop.stop_requested()) {
        qCDebug(lcMetadata) << r.book.assetId << "cancelled";
        result.failure = QCoreApplication::translate("MetadataResolver", "Cancelled.");
    } else {
        const std::optional<BookMetadata> cached = r.cache.cachedMetadata(r.book.assetId);
        const bool cache = mayCache(r.record, !r.failure.isEmpty(), r.foundOnline, cached);
        qCDebug(lcMetadata) << r.book.assetId << "resolved; found online:" << r.foundOnline << "failure:" << r.failure
                            << "cached:" << cache;
        if (cache) {
            // Whole seconds, as the cache file keeps them, so the record read back equals this one.
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // Drops milliseconds: 12:00:05.730 becomes 12:00:05.000.
            result.metadata.fetchDate = now.addMSecs(-now.time().msec());
            r.cache.store(result.metadata, r.book.assetId);
        } else if (cached && cached->hasContent()) {
            result.metadata = *cached;
        }
    }
    r.promise.addResult(std::move(result));
    r.promise.finish();
}

} // namespace

bool isComplete(const BookMetadata& m)
{
    return m.publisher && m.publishedDate && m.bookDescription && m.pageCount;
}

bool mayCache(
    const BookMetadata& record, bool onlineFailed, bool foundOnline, const std::optional<BookMetadata>& cached)
{
    const bool cachedHasContent = cached && cached->hasContent();
    // Without a failure, store when the record has content or the cache holds nothing with
    // content, so an empty record replaces only an empty entry. After a failure, store only an
    // online find, and only when no cached record with content would be overwritten.
    if (!onlineFailed)
        return record.hasContent() || !cachedHasContent;
    return foundOnline && !cachedHasContent;
}

QFuture<MetadataResolution> resolveMetadata(const Book& book, CacheUse cacheUse, MetadataCacheStore& cache,
    const BookMetadataService& service, std::stop_token stop)
{
    auto r = std::make_shared<Resolution>(book, cacheUse, cache, service);
    // Started before the future is handed out, so the future reports running from the start.
    r->promise.start();
    QFuture<MetadataResolution> future = r->promise.future();
    if (stop.stop_possible()) {
        // A stop_callback built on an already stopped token runs at once, so an early stop still
        // reaches r->stop.
        r->forwardCallerStop.emplace(std::move(stop), [source = r->stop]() mutable { source.request_stop(); });
    }
    stopWhenCancelled(future, r->stop, service.client().context());

    // Each lambda captures r, keeping the Resolution alive until the last step ends; finish is
    // launched Async on the thread pool, whichever thread completed the lookup.
    QtConcurrent::run([r] { readLocalLayers(*r); })
        .then([r] { return lookUpOnline(r); })
        .unwrap()
        .then(QtFuture::Launch::Async, [r] { finish(*r); });
    return future;
}

} // namespace pagelark
