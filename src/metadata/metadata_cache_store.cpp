#include "metadata/metadata_cache_store.h"

#include "platform/app_paths.h"
#include "platform/result.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace pagelark {

namespace {
std::atomic<MetadataCacheStore*> sharedStore { nullptr };
} // namespace

MetadataCacheStore& MetadataCacheStore::shared()
{
    // Lives until the process ends, like every other shared store; never destroyed so no
    // late user can find its queue gone.
    static MetadataCacheStore* const instance = [] {
        auto* store = new MetadataCacheStore(cacheURL());
        // First use may come from a resolution on a worker thread; its notifications belong
        // to the main thread, where the settings window shows the count.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            store->moveToThread(app->thread());
            // Never destroyed, so a save still queued at quit is written here or not at all.
            QObject::connect(app, &QCoreApplication::aboutToQuit, store, [store] { store->waitUntilIdle(); });
        }
        sharedStore = store;
        return store;
    }();
    return *instance;
}

MetadataCacheStore* MetadataCacheStore::sharedIfCreated()
{
    return sharedStore;
}

QString MetadataCacheStore::cacheURL()
{
    return AppPaths::metadataCacheFile();
}

namespace {

Result<QHash<QString, BookMetadata>, QString> decodeCache(const QByteArray& bytes)
{
    QJsonParseError error;
    // Qt's reader refuses nesting deeper than it can recurse into safely.
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString();
    if (!document.isObject())
        return QCoreApplication::translate("MetadataCacheStore", "It is not a JSON object.");
    const QJsonObject object = document.object();
    QHash<QString, BookMetadata> entries;
    entries.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<BookMetadata> entry = bookMetadataFromJson(it.value());
        if (!entry)
            return QCoreApplication::translate("MetadataCacheStore", "The entry for “%1” is not a metadata record.")
                .arg(it.key());
        entries.insert(it.key(), std::move(*entry));
    }
    return entries;
}

} // namespace

MetadataCacheStore::MetadataCacheStore(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_disk(m_filePath)
{ }

MetadataCacheStore::~MetadataCacheStore()
{
    m_queue.waitUntilIdle();
}

void MetadataCacheStore::takeInChangesOnDisk()
{
    const SharedFile::Contents disk = m_disk.readIfChanged();
    switch (disk.status) {
    case SharedFile::Contents::unchanged:
        return;
    case SharedFile::Contents::missing:
        m_unreadableProblem.clear();
        return;
    case SharedFile::Contents::unreadable:
        m_unreadableProblem = disk.problem;
        return;
    case SharedFile::Contents::read:
        break;
    }
    auto decoded = decodeCache(disk.bytes);
    if (!decoded) {
        m_unreadableProblem = decoded.error();
        return;
    }
    m_unreadableProblem.clear();
    // The file holds the newest records; entries only this process has (a save that failed) stay.
    QHash<QString, BookMetadata> onDisk = std::move(decoded).value();
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        if (!onDisk.contains(it.key()))
            onDisk.insert(it.key(), it.value());
    m_cache = std::move(onDisk);
}

std::optional<BookMetadata> MetadataCacheStore::cachedMetadata(const QString& assetId)
{
    return m_queue.sync([this, &assetId]() -> std::optional<BookMetadata> {
        takeInChangesOnDisk();
        const auto it = m_cache.constFind(assetId);
        if (it == m_cache.constEnd())
            return std::nullopt;
        return *it;
    });
}

void MetadataCacheStore::store(const BookMetadata& metadata, const QString& assetId)
{
    m_queue.async([this, metadata, assetId] {
        const qsizetype before = m_cache.size();
        // Read, add and write as one step under the lock, so another process's entries stay.
        bool stored = false;
        m_saveError = m_disk.whileLocked([&] {
            takeInChangesOnDisk();
            m_cache.insert(assetId, metadata);
            stored = true;
            return save();
        });
        if (!stored)
            m_cache.insert(assetId, metadata); // written by the next save that gets the lock
        if (!m_saveError.isEmpty())
            printLine(QCoreApplication::translate("MetadataCacheStore", "Failed to save metadata cache: %1")
                          .arg(m_saveError));
        if (m_cache.size() != before)
            QMetaObject::invokeMethod(this, &MetadataCacheStore::countChanged, Qt::QueuedConnection);
    });
}

int MetadataCacheStore::count()
{
    return m_queue.sync([this] {
        takeInChangesOnDisk();
        return int(m_cache.size());
    });
}

void MetadataCacheStore::waitUntilIdle()
{
    m_queue.waitUntilIdle();
}

QString MetadataCacheStore::lastSaveError()
{
    return m_queue.sync([this] { return m_saveError; });
}

QString MetadataCacheStore::save()
{
    if (!m_unreadableProblem.isEmpty()) {
        if (const QString error = m_disk.setAside(QCoreApplication::translate("MetadataCacheStore", "metadata cache"));
            !error.isEmpty())
            return error;
        m_unreadableProblem.clear();
    }
    QJsonObject object;
    for (auto it = m_cache.constBegin(); it != m_cache.constEnd(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return m_disk.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace pagelark
