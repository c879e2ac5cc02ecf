/*
 * Holds the decoded backup, its status and its sidecar index, and does all work on its own serial
 * queue, so merges, imports and loads each see the state the previous one left. A merge takes one
 * of three paths under the file lock. It stops early when the index shows the same load was
 * already merged into the file on disk. Otherwise, if nothing is held in memory, it merges book by
 * book from the old file into the new one. Failing that, it takes in the disk's changes, merges in
 * memory and saves. Each save hashes its bytes and writes the index. The status is computed on the
 * queue, then handed in a queued call to the store's thread, which emits a signal for each value
 * that changed.
 */
#include "backup/backup_store.h"

#include "backup/backup_log.h"

#include "platform/app_paths.h"
#include "platform/file_save.h"
#include "platform/regular_file.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace pagelark {

namespace {

// Set once by shared() and never reset, so sharedIfCreated can be called from any thread and sees
// nullptr until then.
std::atomic<BackupStore*> sharedStore { nullptr };

QDateTime nowInWholeSeconds()
{
    // Milliseconds are dropped to match the whole-second dates the file stores, e.g. 09:30:00.750
    // becomes 09:30:00.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
}

// The file's pieces as read, each also hashed: tells whether the index describes this version.
ChunkSource hashedAsRead(const ChunkSource& source, ContentHasher& hash)
{
    // The returned source captures `source` and `hash` by reference, so it must be used only while
    // both still exist. The hash covers only the pieces actually pulled through it.
    return [&source, &hash] {
        const QByteArrayView piece = source();
        hash.add(piece);
        return piece;
    };
}

} // namespace

BackupStore& BackupStore::shared()
{
    // Created once, on first use, and never deleted.
    static BackupStore* const store = [] {
        auto* created = new BackupStore(defaultFilePath());
        // The first use may come from a loading thread; the status belongs to the main thread.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            created->moveToThread(app->thread());
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, created, [created] { created->m_queue.waitUntilIdle(); });
        }
        sharedStore = created;
        return created;
    }();
    return *store;
}

BackupStore* BackupStore::sharedIfCreated()
{
    return sharedStore;
}

QString BackupStore::defaultFilePath()
{
    return AppPaths::backupFile();
}

BackupStore::BackupStore(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_disk(m_filePath)
    , m_indexPath(backupIndexPath(m_filePath))
{
    // A large backup takes a while to decode; the caller (the app's start-up) need not wait.
    // Everything else runs on the same queue, so it sees the decoded file.
    m_queue.async([this] { startUp(); });
}

BackupStore::~BackupStore()
{
    m_queue.waitUntilIdle();
}

// The books and coverage are moved into the queued call; the coverage pointer passed on stays
// valid only for that call.
void BackupStore::merge(QList<Book> books, std::optional<LiveLoadCoverage> coverage)
{
    m_queue.async([this, books = std::move(books), coverage = std::move(coverage)] {
        mergeOnQueue(books, coverage ? &*coverage : nullptr);
    });
}

void BackupStore::startUp()
{
    // The status is all a start needs; it is shown, never merged, so the index's word for which
    // version it describes is enough (a merge checks the bytes too).
    const std::optional<BackupIndex> index = readBackupIndex(m_indexPath);
    // A start trusts the stamp alone and reads none of the file: the status is only shown, and a
    // merge checks the bytes before relying on the index.
    if (index && index->backup == SharedFile::stampOf(m_filePath) && index->backup.exists) {
        m_summary = summaryOf(*index);
        qCDebug(lcBackup) << "Status of" << m_filePath << "from its index; decoded when needed";
    } else if (!countFileOnDisk()) {
        takeInChangesOnDisk();
        summarise(m_file.summary());
    }
    publishLater();
}

bool BackupStore::countFileOnDisk()
{
    ContentHasher hash;
    std::optional<BackupSummary> counted;
    const SharedFile::Contents disk = m_disk.readIfChanged([&](const ChunkSource& source) {
        qCDebug(lcBackup) << "Reading" << m_filePath << "to count what it holds";
        counted = summariseBackupFile(hashedAsRead(source, hash));
    });
    const std::optional<SharedFile::Stamp> version = m_disk.lastSeen();
    // Forgetting the version makes the next readIfChanged read the file again, since nothing
    // decoded from it was kept.
    m_disk.forget(); // nothing of it is held
    if (disk.status != SharedFile::Contents::read || !counted)
        return false;
    m_unreadableProblem.clear();
    const std::optional<BackupIndex> index = readBackupIndex(m_indexPath);
    // The index's date counts only when the index describes the exact version just read, stamp and
    // bytes alike.
    m_indexDate = index && version && index->describes(*version, hash.result()) ? index->lastBackup : QDateTime();
    summarise(*counted);
    return true;
}

QList<Book> BackupStore::loadBooks()
{
    // sync blocks the caller until every earlier queued task and this one have run.
    return m_queue.sync([this] {
        takeInChangesOnDisk();
        summarise(m_file.summary());
        publishLater();
        return booksFromBackup(m_file);
    });
}

void BackupStore::waitUntilIdle()
{
    m_queue.waitUntilIdle();
    // On the store's own thread, posted publish calls are delivered here too, so the status is
    // current when this returns.
    if (thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void BackupStore::takeInChangesOnDisk(const QList<Book>* live)
{
    // Decoded as it is read, never held whole; hashed on the way to tell whether the index
    // describes this version.
    ContentHasher hash;
    std::optional<Result<BackupFile, QString>> decoded;
    const SharedFile::Contents disk = m_disk.readIfChanged([&](const ChunkSource& source) {
        qCDebug(lcBackup) << "Reading" << m_filePath << ", changed on disk";
        decoded = decodeBackupFile(hashedAsRead(source, hash), live);
    });
    // The callback runs only when the file changed; unchanged returns with m_file as it was.
    switch (disk.status) {
    case SharedFile::Contents::unchanged:
        return;
    case SharedFile::Contents::missing: // removed meanwhile: the next save writes everything again
        m_unreadableProblem.clear();
        m_indexDate = QDateTime();
        return;
    case SharedFile::Contents::unreadable:
        m_unreadableProblem = disk.problem;
        m_indexDate = QDateTime();
        return;
    case SharedFile::Contents::read:
        break;
    }
    // On a decode failure m_file is kept as it was, and the problem is recorded, so the next save
    // sets the bad file aside before writing.
    if (!decoded->ok()) {
        qCInfo(lcBackup) << m_filePath << "cannot be read:" << decoded->error();
        m_unreadableProblem = decoded->error(); // kept aside by the next save
        m_indexDate = QDateTime();
        return;
    }
    m_unreadableProblem.clear();
    const std::optional<BackupIndex> index = readBackupIndex(m_indexPath);
    m_indexDate = index && m_disk.lastSeen() && index->describes(*m_disk.lastSeen(), hash.result()) ? index->lastBackup
                                                                                                    : QDateTime();
    // The file is the newest state; what only this process holds (an unsaved merge, books a
    // junk file wiped) is added back.
    BackupFile onDisk = std::move(*decoded).value();
    decoded.reset();
    // The disk's contents win; from what m_file held, only what the disk lacks is added.
    absorbBackupFile(onDisk, m_file);
    m_file = std::move(onDisk);
}

void BackupStore::mergeOnQueue(const QList<Book>& books, const LiveLoadCoverage* coverage)
{
    const LoadDigest load = digestOfLoad(books, coverage);
    const auto mergeInMemory = [&] {
        mergeBooks(m_file, books, coverage);
        m_file.lastUpdated = nowInWholeSeconds();
        m_unsaved = true;
    };
    // Two processes saving at once would each drop what the other added: read, merge and write
    // as one step under the lock, against the file as it is now.
    QElapsedTimer elapsed;
    elapsed.start();
    bool merged = false;
    bool heldAlready = false;
    bool inPieces = false;
    // The whole read-merge-write runs under the lock; whileLocked returns an empty string on
    // success or the error.
    m_saveError = m_disk.whileLocked([&] {
        if (holdsAlready(load)) {
            heldAlready = true;
            return QString();
        }
        merged = true;
        // nullopt means the merge cannot be done book by book and a full merge follows. An empty
        // string means it succeeded. Any other string is a failed write.
        if (const std::optional<QString> error = mergeInPieces(books, coverage, load)) {
            inPieces = error->isEmpty();
            if (!inPieces) {
                // The old file stayed as it was: the merge waits in memory for the next save.
                takeInChangesOnDisk(&books);
                // m_unsaved stays true, so the next save writes this merge.
                mergeInMemory();
            }
            return *error;
        }
        takeInChangesOnDisk(&books);
        mergeInMemory();
        return save(&load);
    });
    // Neither flag is set only when the lock was never taken and the callback never ran.
    if (!merged && !heldAlready) {
        // Written by the next save that gets the lock. The file may not have been needed yet;
        // reading it needs no lock (it is only ever replaced whole).
        takeInChangesOnDisk();
        mergeInMemory();
    }
    if (heldAlready)
        qCDebug(lcBackup).noquote() << "Load of" << books.size() << "books already backed up; checked in"
                                    << elapsed.elapsed() << "ms, nothing decoded or written";
    else
        qCDebug(lcBackup).noquote() << "Merged" << books.size() << (inPieces ? "books book by book;" : "books;")
                                    << "the backup holds" << (inPieces ? m_summary.bookCount : m_file.books.size())
                                    << "books, saved"
                                    << (m_saveError.isEmpty() ? QStringLiteral("in %1 ms").arg(elapsed.elapsed())
                                                              : m_saveError);
    if (!m_saveError.isEmpty())
        printLine(QCoreApplication::translate("BackupStore", "Failed to save backup: %1").arg(m_saveError));
    // A merge done book by book already summarised what it wrote, and a load that was already held
    // took its counts from the index.
    if (!heldAlready && !inPieces)
        summarise(m_file.summary());
    publishLater();
}

std::optional<QString> BackupStore::mergeInPieces(
    const QList<Book>& books, const LiveLoadCoverage* coverage, const LoadDigest& load)
{
    // Only when nothing is held in memory: no unsaved merge, no version of the file seen yet, and
    // no unreadable file waiting to be set aside.
    if (m_unsaved || m_disk.lastSeen() || !m_unreadableProblem.isEmpty())
        return std::nullopt; // what is held is merged where it is
    const QDateTime updated = nowInWholeSeconds();
    ContentHasher hash;
    std::optional<BackupSummary> written;
    bool sinkFailed = false;
    bool abandoned = false;
    const QString error = m_disk.write([&](const ChunkSink& sink) {
        const SharedFile::Contents disk = m_disk.readIfChanged([&](const ChunkSource& source) {
            qCDebug(lcBackup) << "Reading" << m_filePath << "to merge into it book by book";
            written = mergeBackupFile(source, books, coverage, updated, [&](QByteArrayView piece) {
                hash.add(piece);
                sinkFailed = !sink(piece);
                return !sinkFailed;
            });
        });
        // The merge is abandoned when the file was not read, or when it could not be merged book
        // by book and the sink had not failed; the write callback's false then discards what was
        // written.
        abandoned = disk.status != SharedFile::Contents::read || (!written && !sinkFailed);
        return !abandoned && written.has_value();
    });
    if (abandoned || !error.isEmpty()) {
        m_disk.forget(); // the file was not taken in
        // An abandoned attempt leads to a full merge; a write error is returned to the caller.
        return abandoned ? std::nullopt : std::optional(error);
    }
    // The load digest is stored, so an identical next load is recognised without decoding.
    saved(hash.result(), *written, &load);
    m_disk.forget(); // nothing of what was written is held
    summarise(*written);
    return QString();
}

BackupStore::Summary BackupStore::summaryOf(const BackupIndex& index)
{
    return { index.lastBackup, index.bookCount, index.annotationCount, index.removedAnnotationCount };
}

bool BackupStore::holdsAlready(const LoadDigest& load)
{
    // An unsaved merge means memory holds more than the file, so the index cannot speak for it.
    if (m_unsaved)
        return false;
    std::optional<BackupIndex> index = readBackupIndex(m_indexPath);
    // The load digest must match, and the index must describe the file on disk; the file is read
    // whole to hash it.
    if (!index || index->lastLoad != load || !index->describes(m_filePath))
        return false;
    // The backup is complete as of now: that is the date the status shows.
    index->lastBackup = nowInWholeSeconds();
    if (const QString error = writeBackupIndex(m_indexPath, *index); !error.isEmpty())
        qCInfo(lcBackup) << "The index beside" << m_filePath << "could not be saved:" << error;
    m_indexDate = index->lastBackup;
    m_summary = summaryOf(*index);
    return true;
}

Result<BackupImport, QString> BackupStore::importFile(const QString& path)
{
    return m_queue.sync([this, path] { return importOnQueue(path); });
}

void BackupStore::importFileLater(
    const QString& path, QObject* context, std::function<void(const Result<BackupImport, QString>&)> done)
{
    // The QPointer lets a destroyed context skip the callback; `done` runs on the context's
    // thread.
    m_queue.async([this, path, context = QPointer<QObject>(context), done = std::move(done)] {
        const Result<BackupImport, QString> outcome = importOnQueue(path);
        if (context)
            QMetaObject::invokeMethod(
                context, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    });
}

namespace {

// The file's bytes, or why it cannot be a backup file: only a regular file is ever opened.
Result<QByteArray, QString> readBackupToImport(const QString& path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!info.exists())
        return QCoreApplication::translate("BackupStore", "There is no file at %1.").arg(shown);
    if (info.isDir())
        return QCoreApplication::translate("BackupStore", "%1 is a folder, not a backup file.").arg(shown);
    QFile file(path);
    if (!isRegularFile(path))
        return QCoreApplication::translate("BackupStore", "%1 is not a regular file.").arg(shown);
    if (!openRegularFile(file))
        return QCoreApplication::translate("BackupStore", "%1 cannot be opened: %2").arg(shown, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QCoreApplication::translate("BackupStore", "%1 cannot be read: %2").arg(shown, file.errorString());
    return bytes;
}

} // namespace

Result<BackupImport, QString> BackupStore::importOnQueue(const QString& path)
{
    const QString target = QFileInfo(m_filePath).canonicalFilePath();
    // The canonical path is empty when the backup does not exist yet; the comparison is then
    // skipped.
    if (!target.isEmpty() && QFileInfo(path).canonicalFilePath() == target)
        return QCoreApplication::translate("BackupStore", "That is the backup file itself; there is nothing to merge.");
    auto bytes = readBackupToImport(path);
    if (!bytes)
        return bytes.error();
    // Decoded before the lock is taken, so the lock is held only for the merge; the bytes are
    // released right after.
    auto decoded = decodeBackupFile(bytes.value());
    bytes = QByteArray();
    if (!decoded)
        return QCoreApplication::translate("BackupStore", "%1 is not a Pagelark backup: %2")
            .arg(QDir::toNativeSeparators(path), decoded.error());

    BackupImport added;
    bool merged = false;
    const QString error = m_disk.whileLocked([&] {
        // The disk's newest state is taken in first, so the import is compared against it.
        takeInChangesOnDisk();
        const auto books = m_file.books.size();
        const int annotations = m_file.annotationCount();
        const bool changed = absorbBackupFile(m_file, decoded.value());
        m_unsaved = m_unsaved || changed;
        merged = true;
        added = { int(m_file.books.size() - books), m_file.annotationCount() - annotations };
        // Saved without a load digest, so the next live load merges in full.
        return changed ? save(nullptr) : QString();
    });
    // When the lock was never taken, the error is the lock's own, and the last save error is left
    // as it was.
    if (merged)
        m_saveError = error;
    summarise(m_file.summary());
    publishLater();
    if (!error.isEmpty())
        return merged ? QCoreApplication::translate("BackupStore", "Failed to save backup: %1").arg(error) : error;
    qCInfo(lcBackup) << "Merged" << path << "into the backup:" << added.books << "books and" << added.annotations
                     << "annotations added";
    return added;
}

QString BackupStore::save(const LoadDigest* load)
{
    // An unreadable file is set aside before it is overwritten; if that fails, nothing is written.
    if (!m_unreadableProblem.isEmpty()) {
        if (const QString error = m_disk.setAside(QCoreApplication::translate("BackupStore", "backup"));
            !error.isEmpty())
            return error;
        qCInfo(lcBackup) << "The unreadable" << m_filePath << "was set aside";
        m_unreadableProblem.clear();
    }
    // Streamed to the file: the encoded backup is never held whole beside the decoded one.
    ContentHasher hash;
    // Each piece is hashed as it is written, so the index can record the bytes without reading the
    // file back.
    const QString error = m_disk.write([&](const ChunkSink& sink) {
        return encodeBackupFile(m_file, [&](QByteArrayView piece) {
            hash.add(piece);
            return sink(piece);
        });
    });
    if (!error.isEmpty())
        return error;
    saved(hash.result(), m_file.summary(), load);
    return {};
}

void BackupStore::saved(std::uint64_t hash, const BackupSummary& summary, const LoadDigest* load)
{
    m_unsaved = false;
    BackupIndex index;
    index.backup = m_disk.lastSeen().value_or(SharedFile::Stamp());
    index.backupHash = hash;
    // The index date is the date of the file's last update, or invalid when the file has none.
    index.lastBackup = summary.lastUpdated.value_or(QDateTime());
    index.bookCount = summary.books;
    index.annotationCount = summary.annotations;
    index.removedAnnotationCount = summary.removedAnnotations;
    if (load)
        index.lastLoad = *load;
    m_indexDate = index.lastBackup;
    // Without it the next load merges in full, which writes it again.
    if (const QString indexError = writeBackupIndex(m_indexPath, index); !indexError.isEmpty())
        qCInfo(lcBackup) << "The index beside" << m_filePath << "could not be saved:" << indexError;
}

void BackupStore::summarise(const BackupSummary& held)
{
    QDateTime date = held.lastUpdated.value_or(QDateTime());
    // The later of the two dates is shown, e.g. file updated at 09:00 and a no-change load checked
    // at 10:00 gives 10:00.
    if (m_indexDate.isValid() && (!date.isValid() || date < m_indexDate))
        date = m_indexDate;
    m_summary = { date, held.books, held.annotations, held.removedAnnotations };
}

void BackupStore::publishLater()
{
    // A snapshot taken on the queue, so publish reads none of the fields the queue may change
    // later.
    const Status status { m_summary.lastBackup, m_summary.bookCount, m_summary.annotationCount,
        m_summary.removedAnnotationCount, m_saveError, m_unreadableProblem };
    QMetaObject::invokeMethod(
        this, [this, status] { publish(status); }, Qt::QueuedConnection);
}

void BackupStore::publish(const Status& status)
{
    // Each signal is emitted only when its value actually changed.
    if (m_lastBackupDate != status.lastBackupDate) {
        m_lastBackupDate = status.lastBackupDate;
        emit lastBackupDateChanged();
    }
    if (m_bookCount != status.bookCount) {
        m_bookCount = status.bookCount;
        emit bookCountChanged();
    }
    if (m_annotationCount != status.annotationCount) {
        m_annotationCount = status.annotationCount;
        emit annotationCountChanged();
    }
    if (m_removedAnnotationCount != status.removedAnnotationCount) {
        m_removedAnnotationCount = status.removedAnnotationCount;
        emit removedAnnotationCountChanged();
    }
    if (m_lastSaveError != status.saveError) {
        m_lastSaveError = status.saveError;
        emit lastSaveErrorChanged();
    }
    if (m_unreadableFileProblem != status.unreadableFileProblem) {
        m_unreadableFileProblem = status.unreadableFileProblem;
        emit unreadableFileProblemChanged();
    }
}

bool BackupStore::saveCopy(const QString& destination, QString* errorMessage)
{
    return saveCopy(m_filePath, destination, errorMessage);
}

bool BackupStore::saveCopy(const QString& backupFile, const QString& destination, QString* errorMessage)
{
    const auto fail = [&](const QString& reason) {
        printLine(QCoreApplication::translate("BackupStore", "Failed to export backup: %1").arg(reason));
        if (errorMessage)
            *errorMessage = reason;
        return false;
    };

    // Copying the backup onto itself would first delete it.
    const QFileInfo source(backupFile);
    const QFileInfo target(destination);
    // The same file as target counts as success without copying.
    if (target.exists() && source.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return true;

    QFile file(backupFile);
    if (!source.isFile())
        return fail(QCoreApplication::translate("BackupStore", "There is no backup file yet."));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // The whole backup is read into memory before it is saved to the chosen place.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());

    const QString error = saveFile(destination, bytes, SaveTarget::userChosen);
    if (!error.isEmpty())
        return fail(QDir::toNativeSeparators(destination) + QStringLiteral(": ") + error);
    return true;
}

} // namespace pagelark
