/*
 * Syncs the library's notes into a folder on a worker thread, for QML. start copies the books and
 * their cached metadata on the controller's thread. The worker then only writes files and reports
 * progress through queued calls. A final queued call joins and deletes the thread, sets the
 * result, and starts another run if one was asked for meanwhile. Only one worker runs at a time:
 * repeated requests fold into a single rerun, and cancellation goes through a shared atomic flag.
 */
#include "app/notes_sync_controller.h"

#include "browse/library_list.h"
#include "metadata/metadata_cache_store.h"
#include "sync/notes_folder_sync.h"

#include <QDir>
#include <QThread>

namespace pagelark {

NotesSyncController::NotesSyncController(QObject* parent)
    : QObject(parent)
{ }

NotesSyncController::~NotesSyncController()
{
    // The worker reports through queued calls on this object, which die with it; it only has to
    // stop and be waited for.
    if (m_thread) {
        // Setting the flag lets the run stop early; wait then blocks until the thread has
        // returned.
        m_cancel->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

void NotesSyncController::setMetadataCache(MetadataCacheStore* cache)
{
    if (m_cache == cache)
        return;
    m_cache = cache;
    emit servicesChanged();
}

void NotesSyncController::setLibraryStore(AppleBooksDatabase* store)
{
    if (m_store == store)
        return;
    // Cut the old store's connection so its loads no longer start a sync.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &AppleBooksDatabase::loadFinished, this, &NotesSyncController::libraryLoaded);
    emit servicesChanged();
}

void NotesSyncController::setDisplaySettings(SettingsManager* settings)
{
    if (m_settings == settings)
        return;
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings)
        connect(m_settings, &SettingsManager::notesFolderChanged, this, &NotesSyncController::folderChanged);
    emit servicesChanged();
    // The folder is read from the settings, so a new settings object can change it.
    emit folderChanged();
}

QString NotesSyncController::folder() const
{
    return m_settings ? m_settings->notesFolder() : QString();
}

QUrl NotesSyncController::folderUrl() const
{
    const QString path = folder();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void NotesSyncController::syncTo(const QUrl& folder)
{
    if (!folder.isLocalFile()) {
        // A URL that is not a local file is rejected, and the setting is left unchanged.
        setResult(false, tr("Only a local folder can be synced into."), {});
        emit finished();
        return;
    }
    if (m_settings)
        m_settings->setNotesFolder(QDir::cleanPath(folder.toLocalFile()));
    syncAgain();
}

void NotesSyncController::syncAgain()
{
    if (running()) {
        // Any number of requests made during a run lead to just one rerun.
        m_again = true;
        return;
    }
    start();
}

void NotesSyncController::cancel()
{
    // Cancelling also drops a rerun that was waiting.
    m_again = false;
    if (m_cancel)
        m_cancel->store(true);
}

void NotesSyncController::libraryLoaded(bool ok)
{
    // Not after a failed load, and not after an empty backup (no library to write).
    if (!ok || !m_store || !m_store->errorMessage().isEmpty())
        return;
    if (m_settings && m_settings->syncAfterEachLoad() && !folder().isEmpty())
        syncAgain();
}

void NotesSyncController::setResult(bool succeeded, const QString& message, const QStringList& failures)
{
    m_succeeded = succeeded;
    m_resultMessage = message;
    m_failures = failures;
    emit resultChanged();
}

void NotesSyncController::start()
{
    const QString target = folder();
    if (target.isEmpty() || !m_store) {
        setResult(false, tr("No folder was chosen to sync into."), {});
        emit finished();
        return;
    }
    if (m_store->books().isEmpty()) {
        // An empty library counts as a success, and no thread is started.
        setResult(true, tr("There are no books to sync."), {});
        emit finished();
        return;
    }

    // The books and their cached metadata are taken here, on the store's thread; the worker
    // then only reads and writes files.
    QList<NotesBook> books;
    books.reserve(m_store->books().size());
    for (const Book& book : m_store->books())
        books.append(NotesBook::from(book, m_cache ? m_cache->cachedMetadata(book.assetId) : std::nullopt));

    // Each run gets a fresh flag. The worker holds its own shared_ptr, so the flag outlives
    // m_cancel.reset.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_done = 0;
    m_total = int(books.size());
    emit progressChanged();
    // The books are moved into the worker, so it never touches the store.
    m_thread = QThread::create([this, target, books = std::move(books), cancel = m_cancel] {
        const NotesSyncReport report = NotesFolderSync(target).run(
            books,
            [this](int done, int total) {
                // Progress is queued onto the controller's thread, where the properties are read.
                QMetaObject::invokeMethod(
                    this,
                    [this, done, total] {
                        m_done = done;
                        m_total = total;
                        emit progressChanged();
                    },
                    Qt::QueuedConnection);
            },
            cancel.get());
        QMetaObject::invokeMethod(
            this,
            [this, target, report] {
                // This runs on the controller's thread; wait joins the worker, whose function has
                // finished or is about to.
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
                m_cancel.reset();
                QStringList failures;
                for (const NotesSyncFailure& failure : report.failures)
                    failures << failure.title + QStringLiteral(": ") + failure.reason;
                const QString where = QDir::toNativeSeparators(target);
                // Order of precedence: an error, then a cancel, then failures, then success.
                if (!report.error.isEmpty())
                    setResult(false, report.error, {});
                else if (report.cancelled)
                    setResult(false,
                        tr("Stopped after %1 of %n books; the files written so far are in \"%2\".", nullptr,
                            report.total)
                            .arg(report.done)
                            .arg(where),
                        failures);
                else if (!failures.isEmpty())
                    setResult(false,
                        tr("Synced into \"%1\": %2. %3 could not be synced; their files were left as they were.")
                            .arg(where, report.summary(), bookCountText(int(failures.size()))),
                        failures);
                else
                    setResult(true, tr("Synced into \"%1\": %2.").arg(where, report.summary()), {});
                emit runningChanged();
                emit finished();
                // The flag is cleared before the restart, so one request causes only one rerun.
                if (std::exchange(m_again, false))
                    start();
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    emit runningChanged();
}

} // namespace pagelark
