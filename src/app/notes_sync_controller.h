#pragma once

#include "metadata/metadata_cache_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class QThread;

namespace pagelark {

// "Sync to Folder…": keeps the notes folder in step with the loaded library, on a worker thread
// so the window stays live, with progress and a result the sheet shows. The folder is
// remembered in the settings; with "Sync After Each Load" on, every successful load syncs again.
class NotesSyncController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        pagelark::AppleBooksDatabase* libraryStore READ libraryStore WRITE setLibraryStore NOTIFY servicesChanged)
    Q_PROPERTY(
        pagelark::SettingsManager* displaySettings READ displaySettings WRITE setDisplaySettings NOTIFY servicesChanged)
    // The books' cached metadata goes into the notes' front matter.
    Q_PROPERTY(
        pagelark::MetadataCacheStore* metadataCache READ metadataCache WRITE setMetadataCache NOTIFY servicesChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY folderChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY resultChanged)
    Q_PROPERTY(QString resultMessage READ resultMessage NOTIFY resultChanged)
    Q_PROPERTY(QStringList failures READ failures NOTIFY resultChanged)

public:
    explicit NotesSyncController(QObject* parent = nullptr);
    ~NotesSyncController() override;

    AppleBooksDatabase* libraryStore() const { return m_store; }
    void setLibraryStore(AppleBooksDatabase* store);
    SettingsManager* displaySettings() const { return m_settings; }
    void setDisplaySettings(SettingsManager* settings);
    MetadataCacheStore* metadataCache() const { return m_cache; }
    void setMetadataCache(MetadataCacheStore* cache);

    QString folder() const; // the remembered folder, a local path; empty before the first sync
    QUrl folderUrl() const;
    bool running() const { return m_thread != nullptr; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    bool hasResult() const { return !m_resultMessage.isEmpty(); }
    bool succeeded() const { return m_succeeded; }
    QString resultMessage() const { return m_resultMessage; }
    // One line per book that could not be synced: "Walden: the reason".
    QStringList failures() const { return m_failures; }

    // Remembers `folder` (a local file URL) and syncs into it.
    Q_INVOKABLE void syncTo(const QUrl& folder);
    // Syncs into the remembered folder; a sync asked for while one runs follows it.
    Q_INVOKABLE void syncAgain();
    // Stops the running sync between two books.
    Q_INVOKABLE void cancel();

signals:
    void servicesChanged();
    void folderChanged();
    void runningChanged();
    void progressChanged();
    void resultChanged();
    // A sync ended, whatever its outcome.
    void finished();

private:
    void start();
    void libraryLoaded(bool ok);
    void setResult(bool succeeded, const QString& message, const QStringList& failures);

    QPointer<AppleBooksDatabase> m_store;
    QPointer<SettingsManager> m_settings;
    QPointer<MetadataCacheStore> m_cache;
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
    bool m_again = false;
    int m_done = 0;
    int m_total = 0;
    bool m_succeeded = false;
    QString m_resultMessage;
    QStringList m_failures;
};

} // namespace pagelark
