#pragma once

#include "metadata/book_metadata.h"
#include "platform/serial_queue.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace pagelark {

// Owns MetadataCache.json: one record per asset ID, remembered across launches. Safe to use
// from any thread; every access after construction runs on the store's own serial queue, and
// saving never runs on the caller's thread.
class MetadataCacheStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString cacheURL READ filePath CONSTANT)
public:
    // The process-wide store on the data folder's cache file, created (and read) on first use.
    static MetadataCacheStore& shared();
    static QString cacheURL();

    // Reads `filePath` now, on the calling thread.
    explicit MetadataCacheStore(QString filePath, QObject* parent = nullptr);
    ~MetadataCacheStore() override;

    QString filePath() const { return m_filePath; }

    std::optional<BookMetadata> cachedMetadata(const QString& assetId);
    // Returns at once; the entry is replaced and the whole file rewritten on the queue.
    void store(const BookMetadata& metadata, const QString& assetId);
    int count();

    void waitUntilIdle();

signals:
    // Delivered on the store's own thread after an entry was added.
    void countChanged();

private:
    void load();
    void save();
    bool setAsideUnreadableFile();

    QString m_filePath;
    QHash<QString, BookMetadata> m_cache;
    // The file found at start could not be decoded; it is moved aside before the first save.
    bool m_unreadableFileInPlace = false;
    SerialQueue m_queue;
};

} // namespace pagelark
