#pragma once

#include "metadata/bulk_metadata_lookup.h"
#include "store/library_loader.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

class AppleBooksDatabase;
class BackupStore;
class HttpClient;
class MetadataCacheStore;
class SettingsManager;

// What the settings window's "Database" tab shows and does beyond plain store properties: the
// backup status lines, the backup actions, the library-wide metadata lookup it owns, and the
// reload that includes orphaned annotations with its message.
class DatabaseSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(QObject* backupStore READ backupStore WRITE setBackupStore NOTIFY backupStoreChanged)
    Q_PROPERTY(QObject* metadataCache READ metadataCache WRITE setMetadataCache NOTIFY metadataCacheChanged)
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // The online services are asked through it; without it there is no lookup.
    Q_PROPERTY(pagelark::HttpClient* client READ client WRITE setClient NOTIFY clientChanged)
    Q_PROPERTY(QObject* lookup READ lookup NOTIFY lookupObjectChanged)

    Q_PROPERTY(QString backupSummary READ backupSummary NOTIFY backupChanged)
    Q_PROPERTY(QString lastBackedUpText READ lastBackedUpText NOTIFY backupChanged)
    Q_PROPERTY(QString backupFailureText READ backupFailureText NOTIFY backupChanged)
    Q_PROPERTY(QString removedSummary READ removedSummary NOTIFY backupChanged)
    Q_PROPERTY(bool canBackUpNow READ canBackUpNow NOTIFY libraryChanged)
    Q_PROPERTY(bool canSaveBackupAs READ canSaveBackupAs NOTIFY backupChanged)
    Q_PROPERTY(QString backupFilePath READ backupFilePath NOTIFY backupStoreChanged)
    Q_PROPERTY(QString proposedBackupName READ proposedBackupName NOTIFY backupChanged)

    Q_PROPERTY(bool canLookUp READ canLookUp NOTIFY libraryChanged)
    Q_PROPERTY(QString lookupProgressText READ lookupProgressText NOTIFY lookupChanged)
    Q_PROPERTY(QString metadataStatusText READ metadataStatusText NOTIFY lookupChanged)
    Q_PROPERTY(QString cacheFilePath READ cacheFilePath NOTIFY metadataCacheChanged)

    Q_PROPERTY(QString reloadSuccessMessage READ reloadSuccessMessage NOTIFY reloadSuccessMessageChanged)
    Q_PROPERTY(bool isMergingBackupFile READ isMergingBackupFile NOTIFY mergeBackupFileChanged)

public:
    explicit DatabaseSettingsModel(QObject* parent = nullptr);
    ~DatabaseSettingsModel() override;

    QObject* database() const;
    void setDatabase(QObject* database);
    QObject* backupStore() const;
    void setBackupStore(QObject* store);
    QObject* metadataCache() const;
    void setMetadataCache(QObject* cache);
    QObject* settings() const;
    void setSettings(QObject* settings);
    HttpClient* client() const;
    void setClient(HttpClient* client);
    BulkMetadataLookup* lookup(); // none without a metadata cache and a client

    QString backupSummary() const; // "12 books · 340 annotations"
    QString lastBackedUpText() const; // "Last backed up …" or "Not backed up yet"
    QString backupFailureText() const; // "Last backup failed: …", empty after a good save
    // "37 highlights no longer in Apple Books are kept here"; empty when there are none.
    QString removedSummary() const;
    bool canBackUpNow() const;
    bool canSaveBackupAs() const;
    QString backupFilePath() const;
    QString proposedBackupName() const; // "PagelarkBackup-2025-03-01.json"

    bool canLookUp() const;
    QString lookupProgressText() const; // "Looking up 3 of 12 books…"
    // The last run's summary (with why lookups failed, if any did), else "N books cached".
    QString metadataStatusText() const;
    QString cacheFilePath() const;

    QString reloadSuccessMessage() const { return m_reloadSuccessMessage; }
    bool isMergingBackupFile() const { return m_mergingBackupFile; }

    // Switches the library store to a source; the store loads from it.
    Q_INVOKABLE void chooseDataSource(pagelark::data_source_options::AnnotationDataSource source);
    Q_INVOKABLE void backUpNow();
    // Copies the backup file; empty on success, else the reason.
    Q_INVOKABLE QString saveBackupCopy(const QString& pathOrUrl);
    // Merges a saved backup file into the backup in the background; backupFileMerged follows.
    Q_INVOKABLE void mergeBackupFile(const QString& pathOrUrl);
    Q_INVOKABLE void startLookup();
    // Like startLookup, and books whose cached record holds nothing are looked up again.
    Q_INVOKABLE void retryBooksWithoutMetadata();
    Q_INVOKABLE void cancelLookup();
    Q_INVOKABLE void reloadIncludingOrphans();

signals:
    void databaseChanged();
    void backupStoreChanged();
    void metadataCacheChanged();
    void settingsChanged();
    void clientChanged();
    void lookupObjectChanged();
    void backupChanged();
    void libraryChanged();
    void lookupChanged();
    void reloadSuccessMessageChanged();
    void mergeBackupFileChanged();
    // The outcome of mergeBackupFile: what it added, or why the file was refused.
    void backupFileMerged(bool ok, const QString& message);

private:
    BackupStore* backup() const;
    MetadataCacheStore* cache() const;
    void refreshCacheCount();
    void dropLookup();
    void setReloadSuccessMessage(const QString& message);

    QPointer<AppleBooksDatabase> m_database;
    QPointer<BackupStore> m_backup;
    QPointer<MetadataCacheStore> m_cache;
    QPointer<SettingsManager> m_settings;
    QPointer<HttpClient> m_client;
    BulkMetadataLookup* m_lookup = nullptr;
    int m_cacheCount = 0;
    QString m_reloadSuccessMessage;
    bool m_mergingBackupFile = false;
    QMetaObject::Connection m_reloadFinished;
};

} // namespace pagelark
