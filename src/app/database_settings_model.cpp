/*
 * Backs the database settings page. It watches the Apple Books database, the backup store, the
 * metadata cache, the HTTP client and the settings, and turns their state into status strings and
 * enable flags. Many source signals are folded into a few coarse ones: libraryChanged,
 * backupChanged and lookupChanged. The bulk metadata lookup is created lazily once both a cache
 * and a client exist, and it is dropped whenever either of them changes. The backup, merge, lookup
 * and reload actions forward to those objects and report their results through signals or
 * messages.
 */
#include "app/database_settings_model.h"

#include "app/watched_object.h"
#include "backup/backup_store.h"
#include "metadata/bulk_metadata_lookup.h"
#include "metadata/metadata_cache_store.h"
#include "platform/http_client.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QDate>
#include <QFileInfo>
#include <QUrl>

namespace pagelark {

DatabaseSettingsModel::DatabaseSettingsModel(QObject* parent)
    : QObject(parent)
{ }

DatabaseSettingsModel::~DatabaseSettingsModel() = default;

QObject* DatabaseSettingsModel::database() const
{
    return m_database.data();
}

void DatabaseSettingsModel::setDatabase(QObject* database)
{
    if (!replaceWatched(m_database, database, this))
        return;
    if (m_database) {
        // A change of books or data source updates everything that depends on the library, such as
        // canBackUpNow and canLookUp.
        connect(m_database, &AppleBooksDatabase::booksChanged, this, &DatabaseSettingsModel::libraryChanged);
        connect(m_database, &AppleBooksDatabase::dataSourceChanged, this, &DatabaseSettingsModel::libraryChanged);
    }
    emit databaseChanged();
    emit libraryChanged();
}

BackupStore* DatabaseSettingsModel::backup() const
{
    return m_backup.data();
}

QObject* DatabaseSettingsModel::backupStore() const
{
    return backup();
}

void DatabaseSettingsModel::setBackupStore(QObject* store)
{
    if (!replaceWatched(m_backup, store, this))
        return;
    if (m_backup) {
        // Every count, date and error signal from the backup store is folded into backupChanged.
        for (auto signal : { &BackupStore::bookCountChanged, &BackupStore::annotationCountChanged,
                 &BackupStore::removedAnnotationCountChanged, &BackupStore::lastBackupDateChanged,
                 &BackupStore::lastSaveErrorChanged })
            connect(m_backup, signal, this, &DatabaseSettingsModel::backupChanged);
    }
    emit backupStoreChanged();
    emit backupChanged();
    // libraryChanged is emitted too, because canBackUpNow depends on the backup store.
    emit libraryChanged();
}

MetadataCacheStore* DatabaseSettingsModel::cache() const
{
    return m_cache.data();
}

QObject* DatabaseSettingsModel::metadataCache() const
{
    return cache();
}

void DatabaseSettingsModel::setMetadataCache(QObject* cacheObject)
{
    if (!replaceWatched(m_cache, cacheObject, this))
        return;
    // A lookup bound to the old cache is discarded; lookup() builds a new one on demand.
    dropLookup();
    emit metadataCacheChanged();
    refreshCacheCount();
}

HttpClient* DatabaseSettingsModel::client() const
{
    return m_client.data();
}

void DatabaseSettingsModel::setClient(HttpClient* client)
{
    if (!replaceWatched(m_client, client, this))
        return;
    dropLookup();
    emit clientChanged();
}

void DatabaseSettingsModel::dropLookup()
{
    delete m_lookup; // a run in progress is cancelled with it
    m_lookup = nullptr;
    emit lookupObjectChanged();
    emit libraryChanged();
    emit lookupChanged();
}

BulkMetadataLookup* DatabaseSettingsModel::lookup()
{
    // Created only when both cache and client are set; otherwise returns null.
    if (!m_lookup && m_cache && m_client) {
        MetadataCacheStore* store = cache();
        // The count is announced on the cache's own thread.
        connect(store, &MetadataCacheStore::countChanged, this, &DatabaseSettingsModel::refreshCacheCount,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        // The lookup is a child of this model and is built over the current cache and a service
        // wrapping the current client.
        m_lookup = new BulkMetadataLookup(*store, BookMetadataService(*m_client), this);
        for (auto signal : { &BulkMetadataLookup::isRunningChanged, &BulkMetadataLookup::completedChanged,
                 &BulkMetadataLookup::totalChanged, &BulkMetadataLookup::lastRunSummaryChanged })
            connect(m_lookup, signal, this, &DatabaseSettingsModel::lookupChanged);
        // A run starting or stopping also refreshes the cached-book count.
        connect(m_lookup, &BulkMetadataLookup::isRunningChanged, this, &DatabaseSettingsModel::refreshCacheCount);
        refreshCacheCount();
    }
    return m_lookup;
}

QObject* DatabaseSettingsModel::settings() const
{
    return m_settings.data();
}

void DatabaseSettingsModel::setSettings(QObject* settings)
{
    if (!replaceWatched(m_settings, settings, this))
        return;
    if (m_settings)
        connect(m_settings, &SettingsManager::dateFormatRawChanged, this, &DatabaseSettingsModel::backupChanged);
    emit settingsChanged();
    emit backupChanged();
}

QString DatabaseSettingsModel::backupSummary() const
{
    if (!backup())
        return {};
    // %n takes the plural from the book count, and %1 is the annotation count.
    return tr("%n books · %1 annotations", nullptr, backup()->bookCount()).arg(backup()->annotationCount());
}

QString DatabaseSettingsModel::removedSummary() const
{
    const int removed = backup() ? backup()->removedAnnotationCount() : 0;
    if (removed == 0)
        return {};
    return removed == 1 ? tr("1 highlight no longer in Apple Books is kept here")
                        : tr("%1 highlights no longer in Apple Books are kept here").arg(removed);
}

QString DatabaseSettingsModel::lastBackedUpText() const
{
    if (!backup())
        return {};
    const QDateTime date = backup()->lastBackupDate();
    if (!date.isValid())
        return tr("Not backed up yet");
    const QString when = m_settings ? m_settings->formatDate(date) : formatDate(date, DateFormatOption::abbreviated);
    return tr("Last backed up %1").arg(when);
}

QString DatabaseSettingsModel::backupFailureText() const
{
    const QString error = backup() ? backup()->lastSaveError() : QString();
    return error.isEmpty() ? QString() : tr("Last backup failed: %1").arg(error);
}

bool DatabaseSettingsModel::canBackUpNow() const
{
    // Backing up is offered only while live data is shown, not while the backup itself is being
    // viewed.
    return m_database && backup() && m_database->dataSource() == AnnotationDataSource::Live;
}

bool DatabaseSettingsModel::canSaveBackupAs() const
{
    return backup() && backup()->bookCount() > 0;
}

QString DatabaseSettingsModel::backupFilePath() const
{
    return backup() ? backup()->backupFileURL() : QString();
}

QString DatabaseSettingsModel::proposedBackupName() const
{
    // The name carries today's local date in yyyy-MM-dd form.
    return QStringLiteral("PagelarkBackup-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".json");
}

bool DatabaseSettingsModel::canLookUp() const
{
    return m_database && m_cache && m_client && !m_database->books().isEmpty();
}

QString DatabaseSettingsModel::lookupProgressText() const
{
    if (!m_lookup)
        return {};
    return tr("Looking up %1 of %n books…", nullptr, m_lookup->total()).arg(m_lookup->completed());
}

QString DatabaseSettingsModel::metadataStatusText() const
{
    if (m_lookup && !m_lookup->lastRunSummary().isEmpty()) {
        // The failure reason is added only after a finished run that had failures.
        if (m_lookup->failed() > 0 && !m_lookup->isRunning())
            return tr("%1. %2", "summary. reason").arg(m_lookup->lastRunSummary(), m_lookup->failureReason());
        return m_lookup->lastRunSummary();
    }
    return tr("%n books cached", nullptr, m_cacheCount);
}

QString DatabaseSettingsModel::cacheFilePath() const
{
    return cache() ? cache()->filePath() : QString();
}

void DatabaseSettingsModel::refreshCacheCount()
{
    const int count = cache() ? cache()->count() : 0;
    // lookupChanged fires only when the count really changed.
    if (count != m_cacheCount) {
        m_cacheCount = count;
        emit lookupChanged();
    }
}

void DatabaseSettingsModel::chooseDataSource(AnnotationDataSource source)
{
    if (!m_database)
        return;
    m_database->switchDataSource(source);
}

void DatabaseSettingsModel::backUpNow()
{
    if (canBackUpNow())
        backup()->merge(m_database->books());
}

QString DatabaseSettingsModel::saveBackupCopy(const QString& pathOrUrl)
{
    if (!backup())
        return tr("There is no backup.");
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    QString error;
    return backup()->saveCopy(path, &error) ? QString() : error;
}

void DatabaseSettingsModel::mergeBackupFile(const QString& pathOrUrl)
{
    // A merge already in progress makes further requests do nothing.
    if (!backup() || m_mergingBackupFile)
        return;
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    m_mergingBackupFile = true;
    emit mergeBackupFileChanged();
    // The flag is cleared before the outcome is reported, so the view is no longer busy when it
    // shows the message.
    backup()->importFileLater(path, this, [this, path](const Result<BackupImport, QString>& outcome) {
        m_mergingBackupFile = false;
        emit mergeBackupFileChanged();
        if (!outcome) {
            emit backupFileMerged(false, outcome.error());
            return;
        }
        const BackupImport& added = outcome.value();
        const QString name = QFileInfo(path).fileName();
        const QString annotations
            = added.annotations == 1 ? tr("1 annotation") : tr("%1 annotations").arg(added.annotations);
        const QString books = added.books == 1 ? tr("1 book") : tr("%1 books").arg(added.books);
        // When nothing was added, the message says the backup already held the file's contents.
        emit backupFileMerged(true,
            added.books == 0 && added.annotations == 0
                ? tr("The backup already held everything in “%1”.").arg(name)
                : tr("Merged “%1”: %2 and %3 added.").arg(name, books, annotations));
    });
}

void DatabaseSettingsModel::startLookup()
{
    // lookup() may create the lookup here; with no cache or client it returns null and nothing
    // starts.
    if (m_database && lookup())
        lookup()->start(m_database->books());
}

void DatabaseSettingsModel::retryBooksWithoutMetadata()
{
    // CacheUse::retryEmpty runs the lookup again for books whose cached answer holds no metadata.
    if (m_database && lookup())
        lookup()->start(m_database->books(), CacheUse::retryEmpty);
}

void DatabaseSettingsModel::cancelLookup()
{
    if (m_lookup)
        m_lookup->cancel();
}

void DatabaseSettingsModel::reloadIncludingOrphans()
{
    if (!m_database)
        return;
    // The previous success message is cleared so it cannot describe this new reload.
    setReloadSuccessMessage({});
    m_database->loadLibrary(true);
    // The message reports this reload however long it takes; a newer load that wins owns the
    // library shown, and a failed one has its own message.
    disconnect(m_reloadFinished);
    // The handler disconnects itself, so it reports only the first loadFinished after this
    // request.
    m_reloadFinished = connect(m_database, &AppleBooksDatabase::loadFinished, this, [this](bool ok) {
        disconnect(m_reloadFinished);
        if (!ok)
            return;
        const QList<Book>& books = m_database->books();
        // Placeholder books count as missing data: 120 books with 3 placeholders give "Loaded 120
        // books (3 with missing data)".
        const auto missing = std::count_if(books.begin(), books.end(), [](const Book& b) { return b.isPlaceholder(); });
        const int total = int(books.size());
        setReloadSuccessMessage(missing > 0 ? tr("Loaded %n books (%1 with missing data)", nullptr, total).arg(missing)
                                            : tr("Loaded %n books successfully", nullptr, total));
    });
}

void DatabaseSettingsModel::setReloadSuccessMessage(const QString& message)
{
    // An unchanged message emits nothing.
    if (message == m_reloadSuccessMessage)
        return;
    m_reloadSuccessMessage = message;
    emit reloadSuccessMessageChanged();
}

} // namespace pagelark
