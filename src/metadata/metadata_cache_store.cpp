#include "metadata/metadata_cache_store.h"

#include "platform/app_paths.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace pagelark {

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
        return store;
    }();
    return *instance;
}

QString MetadataCacheStore::cacheURL()
{
    return AppPaths::dataFolder() + QStringLiteral("/MetadataCache.json");
}

MetadataCacheStore::MetadataCacheStore(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

MetadataCacheStore::~MetadataCacheStore()
{
    m_queue.waitUntilIdle();
}

void MetadataCacheStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadableFileInPlace = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        m_unreadableFileInPlace = true;
        return;
    }
    const QJsonObject object = document.object();
    QHash<QString, BookMetadata> entries;
    entries.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<BookMetadata> entry = bookMetadataFromJson(it.value());
        if (!entry) {
            m_unreadableFileInPlace = true;
            return;
        }
        entries.insert(it.key(), std::move(*entry));
    }
    m_cache = std::move(entries);
}

std::optional<BookMetadata> MetadataCacheStore::cachedMetadata(const QString& assetId)
{
    return m_queue.sync([this, &assetId]() -> std::optional<BookMetadata> {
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
        m_cache.insert(assetId, metadata);
        save();
        if (m_cache.size() != before)
            QMetaObject::invokeMethod(this, &MetadataCacheStore::countChanged, Qt::QueuedConnection);
    });
}

int MetadataCacheStore::count()
{
    return m_queue.sync([this] { return int(m_cache.size()); });
}

void MetadataCacheStore::waitUntilIdle()
{
    m_queue.waitUntilIdle();
}

bool MetadataCacheStore::setAsideUnreadableFile()
{
    const QFileInfo info(m_filePath);
    if (!info.exists()) {
        m_unreadableFileInPlace = false;
        return true;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ssZ"));
    const QString stem = info.dir().filePath(QStringLiteral("MetadataCache.unreadable-") + stamp);
    QString target = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-%1.json").arg(n);
    if (!QFile::rename(m_filePath, target))
        return false;
    m_unreadableFileInPlace = false;
    return true;
}

void MetadataCacheStore::save()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        printLine(QStringLiteral("Failed to save metadata cache: Could not create the folder %1.").arg(folder));
        return;
    }
    if (m_unreadableFileInPlace && !setAsideUnreadableFile()) {
        printLine(QStringLiteral("Failed to save metadata cache: Could not move the unreadable file %1 aside.")
                      .arg(m_filePath));
        return;
    }
    QJsonObject object;
    for (auto it = m_cache.constBegin(); it != m_cache.constEnd(); ++it)
        object.insert(it.key(), toJson(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        printLine(QStringLiteral("Failed to save metadata cache: ") + file.errorString());
        return;
    }
    if (file.write(bytes) != bytes.size()) {
        printLine(QStringLiteral("Failed to save metadata cache: ") + file.errorString());
        file.cancelWriting();
        return;
    }
    if (!file.commit())
        printLine(QStringLiteral("Failed to save metadata cache: ") + file.errorString());
}

} // namespace pagelark
