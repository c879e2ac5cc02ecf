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
public:
    static constexpr int maxConcurrent = 4;

    // Uses the shared cache and the services from the environment.
    explicit BulkMetadataLookup(QObject* parent = nullptr);
    BulkMetadataLookup(MetadataCacheStore& cache, BookMetadataService service, QObject* parent = nullptr);
    ~BulkMetadataLookup() override; // cancels a run in progress and waits for its resolutions

    bool isRunning() const { return m_isRunning; }
    int completed() const { return m_completed; }
    int total() const { return m_total; }
    QString lastRunSummary() const { return m_lastRunSummary; }

    // Ignored while a run is in progress or when `books` is empty.
    void start(const QList<Book>& books);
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
    void childFinished(const BookMetadata& metadata);
    void finishRun();

    MetadataCacheStore& m_cache;
    BookMetadataService m_service;
    bool m_isRunning = false;
    int m_completed = 0;
    int m_total = 0;
    QString m_lastRunSummary;
    std::shared_ptr<Run> m_run;
};

} // namespace pagelark
