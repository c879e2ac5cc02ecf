/*
 * Resolves metadata for a list of books with at most maxConcurrent resolutions in flight, and
 * publishes progress and a closing summary through this object's properties. start builds a fresh
 * Run holding the books, a cursor, counters and a stop source, then fills the free slots through
 * startNext. Each finished watcher reports to childFinished, which counts the result, starts a
 * replacement unless stopped, and calls finishRun once nothing is in flight. The Run is shared
 * with the watcher lambdas, so a watcher finishing after a newer run began can see that it no
 * longer belongs to m_run.
 */
#include "metadata/bulk_metadata_lookup.h"

#include "metadata/metadata_cache_store.h"

#include <QCoreApplication>
#include <QFutureWatcher>

#include <stop_token>

namespace pagelark {

// Per-run state, owned through shared_ptr so each watcher lambda keeps its run alive. `next` is
// the index of the next book to start, `found` counts resolutions with content, and `watchers`
// lists the ones not yet finished so the destructor can wait for them.
struct BulkMetadataLookup::Run {
    QList<Book> books;
    CacheUse cacheUse = CacheUse::answer;
    qsizetype next = 0;
    int found = 0;
    int inFlight = 0;
    std::stop_source stop;
    QList<QFutureWatcher<MetadataResolution>*> watchers;
};

BulkMetadataLookup::BulkMetadataLookup(MetadataCacheStore& cache, BookMetadataService service, QObject* parent)
    : QObject(parent)
    , m_cache(cache)
    , m_service(std::move(service))
{ }

BulkMetadataLookup::~BulkMetadataLookup()
{
    if (!m_run)
        return;
    // Stopping first lets the resolutions end early, and disconnecting keeps their finished
    // signals from reaching an object that is being destroyed.
    m_run->stop.request_stop();
    for (QFutureWatcher<MetadataResolution>* watcher : std::as_const(m_run->watchers)) {
        watcher->disconnect(this);
        watcher->waitForFinished();
    }
}

void BulkMetadataLookup::start(const QList<Book>& books, CacheUse cacheUse)
{
    // Watchers of a replaced run return without counting, so restarting mid-run would lose their
    // results.
    if (m_isRunning || books.isEmpty())
        return;
    m_run = std::make_shared<Run>();
    m_run->books = books;
    m_run->cacheUse = cacheUse;

    m_isRunning = true;
    m_completed = 0;
    m_total = int(books.size());
    m_failed = 0;
    m_lastRunSummary.clear();
    m_failureReason.clear();
    emit isRunningChanged();
    emit completedChanged();
    emit totalChanged();
    emit lastRunSummaryChanged();

    // With 10 books and maxConcurrent 4 this starts books 0 to 3; each completion then starts the
    // next until `next` reaches 10.
    while (m_run->inFlight < maxConcurrent && m_run->next < m_run->books.size())
        startNext();
}

void BulkMetadataLookup::cancel()
{
    if (m_run)
        m_run->stop.request_stop();
}

void BulkMetadataLookup::startNext()
{
    const Book& book = m_run->books.at(m_run->next++);
    ++m_run->inFlight;
    auto* watcher = new QFutureWatcher<MetadataResolution>(this);
    m_run->watchers.append(watcher);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run = m_run] {
        run->watchers.removeOne(watcher);
        watcher->deleteLater();
        // A watcher from an earlier run may finish after a new start; it must not touch the new
        // run's counters.
        if (run != m_run)
            return;
        const QFuture<MetadataResolution> future = watcher->future();
        // A future that carries no result still counts as one completed, empty resolution, so the
        // run can reach its end.
        childFinished(future.resultCount() > 0 ? future.result() : MetadataResolution());
    });
    watcher->setFuture(resolveMetadata(book, m_run->cacheUse, m_cache, m_service, m_run->stop.get_token()));
}

void BulkMetadataLookup::childFinished(const MetadataResolution& resolution)
{
    --m_run->inFlight;
    ++m_completed;
    if (resolution.metadata.hasContent())
        ++m_run->found;
    // After a stop, resolutions end as failed because of the stop itself, so they are not counted
    // as failed lookups.
    if (resolution.failed() && !m_run->stop.stop_requested()) {
        ++m_failed;
        if (m_failureReason.isEmpty())
            m_failureReason = resolution.failure;
    }
    // The replacement starts before observers hear of the progress, so a cancel they issue in
    // response sees every resolution that is in flight.
    if (!m_run->stop.stop_requested() && m_run->next < m_run->books.size())
        startNext();
    emit completedChanged();
    // inFlight reaches zero only when no replacement was started, because the books are used up or
    // a stop was requested.
    if (m_run->inFlight == 0)
        finishRun();
}

void BulkMetadataLookup::finishRun()
{
    // %n takes m_total as the plural count; a cancel after 3 of 10 books reads "Cancelled after 3
    // of 10 books".
    m_lastRunCancelled = m_run->stop.stop_requested();
    if (m_lastRunCancelled) {
        m_lastRunSummary
            = QCoreApplication::translate("BulkMetadataLookup", "Cancelled after %1 of %n books", nullptr, m_total)
                  .arg(m_completed);
    } else if (m_failed > 0) {
        m_lastRunSummary = QCoreApplication::translate(
            "BulkMetadataLookup", "Found metadata for %1 of %n books; %2 could not be looked up", nullptr, m_total)
                               .arg(m_run->found)
                               .arg(m_failed);
    } else {
        m_lastRunSummary
            = QCoreApplication::translate("BulkMetadataLookup", "Found metadata for %1 of %n books", nullptr, m_total)
                  .arg(m_run->found);
    }
    emit lastRunSummaryChanged();
    // isRunning turns false only after the summary is set, so an observer of isRunningChanged
    // reads the final summary.
    m_isRunning = false;
    emit isRunningChanged();
}

} // namespace pagelark
