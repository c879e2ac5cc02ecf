/*
 * Runs the store's library loads, single-book refreshes and diagnostics. Each starts on the
 * store's thread, does its reading as a task on `m_pool`, and posts its result back through a
 * queued `invokeMethod` to a finish method that runs on the store's thread. Loads and diagnostics
 * carry a generation number, so a finish method drops the result of any run started before the
 * newest one. `updateLoading` combines the running-load and running-diagnostics flags into
 * `isLoading`. The file watcher starts a change-following library load only while following is on
 * and the live source is selected.
 */
#include "store/apple_books_database.h"
#include <QCoreApplication>

#include "backup/backup_store.h"
#include "library/apple_books_reader.h"
#include "store/store_log.h"

namespace pagelark {

AppleBooksDatabase::AppleBooksDatabase(AppleBooksReader& reader, BackupStore& backup, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_backup(backup)
    , m_sourceOptions(OptionListModel::of<AnnotationDataSource>(this))
{
    m_pool.setObjectName(QStringLiteral("AppleBooksDatabase"));
    // The reload reuses the orphan choice of the last library load and passes `followingChanges`,
    // so `finishLoad` can tell the views to keep their place. This repeats `updateWatch`'s
    // condition, so a signal that arrives after following was turned off is ignored.
    connect(&m_watcher, &DatabaseFileWatcher::changed, this, [this] {
        if (m_followsChanges && m_dataSource == AnnotationDataSource::Live)
            startLoad(LoadKind::library, m_includeOrphans, true);
    });
}

AppleBooksDatabase::~AppleBooksDatabase()
{
    // Pool tasks capture `this` and the reader by reference, so they must end before any member is
    // destroyed.
    m_pool.waitForDone();
    // A load that finished just now has queued its merge; it must reach the file before exit.
    m_backup.waitUntilIdle();
}

void AppleBooksDatabase::setBooks(QList<Book> books)
{
    m_books = std::move(books);
    // Totals are rebuilt from scratch on every call. For example, tallies of 3 annotations / 40
    // words and 2 / 10 give 5 and 50. One `booksChanged` covers all three count properties.
    m_totalAnnotations = 0;
    m_totalWords = 0;
    for (const Book& book : std::as_const(m_books)) {
        const AnnotationTally t = tally(book.annotations);
        m_totalAnnotations += t.total;
        m_totalWords += t.words;
    }
    emit booksChanged();
}

void AppleBooksDatabase::replaceBook(const Book& refreshed)
{
    // Only the first matching book is replaced. If a load has removed the book, nothing changes
    // and no signal is sent.
    for (qsizetype i = 0; i < m_books.size(); ++i) {
        if (m_books.at(i).assetId == refreshed.assetId) {
            QList<Book> books = m_books;
            books[i] = refreshed;
            // The published list is no longer a change-following reload, so views should not treat
            // it as one.
            m_lastLoadFollowedChanges = false;
            setBooks(std::move(books));
            return;
        }
    }
}

void AppleBooksDatabase::refreshBook(const QString& assetId)
{
    // An empty ID, or one already being re-read, is ignored without any signal.
    if (assetId.isEmpty() || m_refreshing.contains(assetId))
        return;
    m_refreshing.insert(assetId);
    emit bookRefreshStarted(assetId);
    const AppleBooksReader& reader = m_reader;
    // Only the read happens off the thread. A failure is logged and passed on as an empty
    // optional.
    m_pool.start([this, assetId, &reader] {
        auto result = reader.fetchAnnotations(assetId);
        std::optional<QList<Annotation>> annotations;
        if (result)
            annotations = std::move(result).value();
        else
            qCWarning(lcStore) << "Refreshing" << assetId << "failed:" << description(result.error());
        QMetaObject::invokeMethod(
            this,
            [this, assetId, annotations = std::move(annotations)]() mutable {
                finishRefresh(assetId, std::move(annotations));
            },
            Qt::QueuedConnection);
    });
}

void AppleBooksDatabase::finishRefresh(const QString& assetId, std::optional<QList<Annotation>> annotations)
{
    // Removed first, so `isRefreshingBook` is already false for handlers of `bookRefreshed`.
    m_refreshing.remove(assetId);
    int count = 0;
    if (annotations) {
        count = int(annotations->size());
        // Into whatever the store holds now: a load may have replaced the books meanwhile.
        for (const Book& book : std::as_const(m_books)) {
            if (book.assetId == assetId) {
                Book refreshed = book;
                refreshed.annotations = std::move(*annotations);
                replaceBook(refreshed);
                break;
            }
        }
    }
    // `ok` reports whether the read succeeded, not whether the book was still in the store;
    // `count` is 0 on failure.
    emit bookRefreshed(assetId, annotations.has_value(), count);
}

QVariantMap AppleBooksDatabase::diagnostics() const
{
    return m_diagnosticInfo ? toJson(*m_diagnosticInfo).toVariantMap() : QVariantMap();
}

void AppleBooksDatabase::setDataSource(AnnotationDataSource source)
{
    // A value outside the option list, or the current one, changes nothing and emits nothing.
    if (m_dataSource == source || !optionRowFor(source))
        return;
    m_dataSource = source;
    updateWatch();
    emit dataSourceChanged();
}

void AppleBooksDatabase::setFollowsChanges(bool follow)
{
    if (follow == m_followsChanges)
        return;
    m_followsChanges = follow;
    updateWatch();
    emit followsChangesChanged();
}

void AppleBooksDatabase::updateWatch()
{
    const bool watching = m_followsChanges && m_dataSource == AnnotationDataSource::Live;
    // `m_databaseFiles` is set only by a successful load that located the files, so before that
    // nothing is watched even while following.
    m_watcher.watch(watching ? m_databaseFiles : QStringList());
}

void AppleBooksDatabase::switchDataSource(AnnotationDataSource source)
{
    const AnnotationDataSource before = m_dataSource;
    setDataSource(source);
    // A rejected or unchanged source loads nothing. The load is without orphans.
    if (m_dataSource != before)
        loadLibrary(false);
}

void AppleBooksDatabase::loadLibrary(bool includeOrphans)
{
    QMetaObject::invokeMethod(
        this, [this, includeOrphans] { startLoad(LoadKind::library, includeOrphans); }, Qt::QueuedConnection);
}

void AppleBooksDatabase::reapplyHighlightColors()
{
    QMetaObject::invokeMethod(
        this, [this] { startLoad(LoadKind::colours, false); }, Qt::QueuedConnection);
}

void AppleBooksDatabase::startLoad(LoadKind kind, bool includeOrphans, bool followingChanges)
{
    // Every start supersedes every unfinished load, including a library load overtaken by a colour
    // re-apply. If a watcher load is 4 and a user load 5 follows, load 5 finishes with 5 ≠ 4, so
    // it is not marked as following changes.
    const int generation = ++m_loadGeneration;
    if (followingChanges)
        m_followGeneration = generation;
    // A colour re-apply leaves the orphan choice that watcher loads reuse.
    if (kind == LoadKind::library)
        m_includeOrphans = includeOrphans;
    m_loadRunning = true;
    updateLoading();
    setErrorMessage(QString());

    // Re-reading the colours is not a new load of the library: it leaves the backup alone.
    const AnnotationDataSource source = kind == LoadKind::library ? m_dataSource : AnnotationDataSource::Live;
    // With no backup, `pagelark::loadLibrary` only accepts the live source, which is why colours
    // are always re-read live.
    BackupStore* backup = kind == LoadKind::library ? &m_backup : nullptr;
    qCDebug(lcStore) << "Load" << generation << "from" << optionEnglishLabel(source);
    AppleBooksReader& reader = m_reader;
    m_pool.start([this, generation, source, backup, includeOrphans, &reader] {
        // Fed to the backup before anything is published, and whether or not a newer load wins.
        LibraryLoad outcome = pagelark::loadLibrary(reader, backup, source, includeOrphans);
        QMetaObject::invokeMethod(
            this,
            [this, generation, outcome = std::move(outcome)]() mutable { finishLoad(generation, std::move(outcome)); },
            Qt::QueuedConnection);
    });
}

void AppleBooksDatabase::finishLoad(int generation, LibraryLoad outcome)
{
    // The newer load is still running, so `m_loadRunning` stays true and nothing is emitted. The
    // backup has already been fed by this load.
    if (generation != m_loadGeneration) {
        qCDebug(lcStore) << "Load" << generation << "superseded by" << m_loadGeneration;
        return; // a newer load has started; only its result is shown
    }
    qCDebug(lcStore) << "Load" << generation << "finished" << (outcome.books ? "" : "without a library")
                     << outcome.errorMessage;
    if (outcome.books) {
        m_lastLoadFollowedChanges = generation == m_followGeneration;
        // A backup load, or a live load whose files could not be located, keeps the previous watch
        // list.
        if (!outcome.databaseFiles.isEmpty()) {
            m_databaseFiles = outcome.databaseFiles;
            updateWatch();
        }
        setBooks(std::move(*outcome.books));
        m_lastUpdateTime = QDateTime::currentDateTime();
        emit lastUpdateTimeChanged();
    }
    // Set even when books were published (an empty backup brings a message). A failed load keeps
    // the old books.
    setErrorMessage(outcome.errorMessage);
    m_loadRunning = false;
    updateLoading();
    emit loadFinished(outcome.books.has_value());
}

void AppleBooksDatabase::runDiagnostics()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The generation is bumped on the store's thread, inside the queued call, before the
            // task starts.
            const int generation = ++m_diagnosticsGeneration;
            m_diagnosticsRunning = true;
            updateLoading();
            AppleBooksReader& reader = m_reader;
            m_pool.start([this, generation, &reader] {
                auto result = collectDiagnostics(reader);
                std::optional<DatabaseDiagnosticInfo> info;
                QString error;
                if (result)
                    info = std::move(result).value();
                else
                    error = QCoreApplication::translate("AppleBooksDatabase", "Diagnostic failed: %1")
                                .arg(description(result.error()));
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, info = std::move(info), error] { finishDiagnostics(generation, info, error); },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void AppleBooksDatabase::finishDiagnostics(
    int generation, std::optional<DatabaseDiagnosticInfo> info, QString errorMessage)
{
    if (generation != m_diagnosticsGeneration)
        return;
    // A failed run keeps the previous info, so `hasDiagnosticInfo` stays true and only
    // `diagnosticsError` reports the failure.
    if (info)
        m_diagnosticInfo = std::move(info);
    m_diagnosticsError = errorMessage;
    emit diagnosticInfoChanged();
    m_diagnosticsRunning = false;
    updateLoading();
}

void AppleBooksDatabase::updateLoading()
{
    const bool loading = m_loadRunning || m_diagnosticsRunning;
    // Emits only on a transition, so overlapping loads and diagnostics produce one true and one
    // false.
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void AppleBooksDatabase::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

} // namespace pagelark
