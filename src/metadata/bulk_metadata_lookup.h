#pragma once

#include "library/book.h"
#include "metadata/book_metadata_service.h"
#include "metadata/metadata_resolver.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace pagelark {

class MetadataCacheStore;

// Resolves the metadata of a whole library, at most `maxConcurrent` books at a time, and
// publishes its progress. Lives on the main thread; every property changes there.
class BulkMetadataLookup : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(int completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    // Empty while a run is in progress and before the first run.
    Q_PROPERTY(QString lastRunSummary READ lastRunSummary NOTIFY lastRunSummaryChanged)
    // Books of the last run whose lookup failed (nothing was cached for them), and the first reason.
    Q_PROPERTY(int failed READ failed NOTIFY lastRunSummaryChanged)
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY lastRunSummaryChanged)
public:
    static constexpr int maxConcurrent = 4;

    BulkMetadataLookup(MetadataCacheStore& cache, BookMetadataService service, QObject* parent = nullptr);
    ~BulkMetadataLookup() override; // cancels a run in progress and waits for its resolutions

    bool isRunning() const { return m_isRunning; }
    int completed() const { return m_completed; }
    int total() const { return m_total; }
    QString lastRunSummary() const { return m_lastRunSummary; }
    bool lastRunCancelled() const { return m_lastRunCancelled; }
    int failed() const { return m_failed; }
    QString failureReason() const { return m_failureReason; }

    // Ignored while a run is in progress or when `books` is empty. With CacheUse::retryEmpty,
    // books whose cached record has no content are looked up again.
    void start(const QList<Book>& books, CacheUse cacheUse = CacheUse::answer);
    // Resolutions in flight are cancelled but still finish and count; nothing new starts.
    Q_INVOKABLE void cancel();

signals:
    void isRunningChanged();
    void completedChanged();
    void totalChanged();
    void lastRunSummaryChanged();

private:
    struct Run;
    void startNext();
    void childFinished(const MetadataResolution& resolution);
    void finishRun();

    MetadataCacheStore& m_cache;
    BookMetadataService m_service;
    bool m_isRunning = false;
    int m_completed = 0;
    int m_total = 0;
    int m_failed = 0;
    QString m_lastRunSummary;
    bool m_lastRunCancelled = false;
    QString m_failureReason;
    std::shared_ptr<Run> m_run;
};

} // namespace pagelark
