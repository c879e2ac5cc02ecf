#include "metadata/bulk_metadata_lookup.h"

#include "metadata/metadata_cache_store.h"

#include <QFutureWatcher>

namespace pagelark {

struct BulkMetadataLookup::Run {
    QList<Book> books;
    qsizetype next = 0;
    int found = 0;
    int inFlight = 0;
    CancellationFlag cancelled = makeCancellationFlag();
    QList<QFutureWatcher<BookMetadata>*> watchers;
};

BulkMetadataLookup::BulkMetadataLookup(QObject* parent)
    : BulkMetadataLookup(MetadataCacheStore::shared(), BookMetadataService(), parent)
{ }

BulkMetadataLookup::BulkMetadataLookup(MetadataCacheStore& cache, BookMetadataService service, QObject* parent)
    : QObject(parent)
    , m_cache(cache)
    , m_service(std::move(service))
{ }

BulkMetadataLookup::~BulkMetadataLookup()
{
    if (!m_run)
        return;
    m_run->cancelled->store(true);
    for (QFutureWatcher<BookMetadata>* watcher : std::as_const(m_run->watchers)) {
        watcher->disconnect(this);
        watcher->waitForFinished();
    }
}

void BulkMetadataLookup::start(const QList<Book>& books)
{
    if (m_isRunning || books.isEmpty())
        return;
    m_run = std::make_shared<Run>();
    m_run->books = books;

    m_isRunning = true;
    m_completed = 0;
    m_total = int(books.size());
    m_lastRunSummary.clear();
    emit isRunningChanged();
    emit completedChanged();
    emit totalChanged();
    emit lastRunSummaryChanged();

    while (m_run->inFlight < maxConcurrent && m_run->next < m_run->books.size())
        startNext();
}

void BulkMetadataLookup::cancel()
{
    if (m_run)
        m_run->cancelled->store(true);
}

void BulkMetadataLookup::startNext()
{
    const Book& book = m_run->books.at(m_run->next++);
    ++m_run->inFlight;
    auto* watcher = new QFutureWatcher<BookMetadata>(this);
    m_run->watchers.append(watcher);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run = m_run] {
        run->watchers.removeOne(watcher);
        watcher->deleteLater();
        if (run != m_run)
            return;
        const QFuture<BookMetadata> future = watcher->future();
        childFinished(future.resultCount() > 0 ? future.result() : BookMetadata());
    });
    watcher->setFuture(resolveMetadata(book, false, m_cache, m_service, m_run->cancelled));
}

void BulkMetadataLookup::childFinished(const BookMetadata& metadata)
{
    --m_run->inFlight;
    ++m_completed;
    if (metadata.hasContent())
        ++m_run->found;
    // The replacement starts before observers hear of the progress, so a cancel they issue in
    // response sees every resolution that is in flight.
    if (!m_run->cancelled->load() && m_run->next < m_run->books.size())
        startNext();
    emit completedChanged();
    if (m_run->inFlight == 0)
        finishRun();
}

void BulkMetadataLookup::finishRun()
{
    m_lastRunSummary = m_run->cancelled->load()
        ? QStringLiteral("Cancelled after %1 of %2 books").arg(m_completed).arg(m_total)
        : QStringLiteral("Found metadata for %1 of %2 books").arg(m_run->found).arg(m_total);
    emit lastRunSummaryChanged();
    m_isRunning = false;
    emit isRunningChanged();
}

} // namespace pagelark
