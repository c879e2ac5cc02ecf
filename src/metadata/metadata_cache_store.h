#pragma once

#include "metadata/book_metadata.h"
#include "platform/serial_queue.h"
#include "platform/shared_file.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace pagelark {

// Owns MetadataCache.json: one record per asset ID, remembered across launches. Safe to use
// from any thread; every access after construction runs on the store's own serial queue, and
// saving never runs on the caller's thread. Another process (the app, the command line) may
// store at the same time: each save merges with the file as it is then, under its lock.
class MetadataCacheStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString cacheURL READ filePath CONSTANT)
public:
    // The process-wide store on the data folder's cache file, created on first use.
    static MetadataCacheStore& shared();
    // The shared store if something has used it, else null (never creates it).
    static MetadataCacheStore* sharedIfCreated();
    static QString cacheURL();

    // Reads nothing yet: the file is decoded on the store's queue when first used.
    explicit MetadataCacheStore(QString filePath, QObject* parent = nullptr);
    ~MetadataCacheStore() override;

    QString filePath() const { return m_filePath; }

    std::optional<BookMetadata> cachedMetadata(const QString& assetId);
    // Returns at once; the entry is replaced and the whole file rewritten on the queue.
    void store(const BookMetadata& metadata, const QString& assetId);
    int count();

    void waitUntilIdle();
    // Why the last save failed; empty once a save succeeds.
    QString lastSaveError();

signals:
    // Delivered on the store's own thread after an entry was added.
    void countChanged();

private:
    void takeInChangesOnDisk();
    QString save(); // the reason on failure, empty on success

    QString m_filePath;
    SharedFile m_disk;
    QHash<QString, BookMetadata> m_cache;
    // Why the file on disk cannot be decoded; it is moved aside before the next save.
    QString m_unreadableProblem;
    QString m_saveError;
    SerialQueue m_queue;
};

} // namespace pagelark
