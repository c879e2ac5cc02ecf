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

std::atomic<BackupStore*> sharedStore { nullptr };

QDateTime nowInWholeSeconds()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
}

} // namespace

BackupStore& BackupStore::shared()
{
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
{
    // A large backup takes a while to decode; the caller (the app's start-up) need not wait.
    // Everything else runs on the same queue, so it sees the decoded file.
    m_queue.async([this] {
        takeInChangesOnDisk();
        publishLater();
    });
}

BackupStore::~BackupStore()
{
    m_queue.waitUntilIdle();
}

void BackupStore::merge(QList<Book> books, std::optional<LiveLoadCoverage> coverage)
{
    m_queue.async([this, books = std::move(books), coverage = std::move(coverage)] {
        mergeOnQueue(books, coverage ? &*coverage : nullptr);
    });
}

QList<Book> BackupStore::loadBooks()
{
    return m_queue.sync([this] {
        takeInChangesOnDisk();
        publishLater();
        return booksFromBackup(m_file);
    });
}

void BackupStore::waitUntilIdle()
{
    m_queue.waitUntilIdle();
    if (thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void BackupStore::takeInChangesOnDisk()
{
    SharedFile::Contents disk = m_disk.readIfChanged();
    switch (disk.status) {
    case SharedFile::Contents::unchanged:
        return;
    case SharedFile::Contents::missing: // removed meanwhile: the next save writes everything again
        m_unreadableProblem.clear();
        return;
    case SharedFile::Contents::unreadable:
        m_unreadableProblem = disk.problem;
        return;
    case SharedFile::Contents::read:
        break;
    }
    qCDebug(lcBackup) << "Reading" << m_filePath << "(" << disk.bytes.size() << "bytes), changed on disk";
    auto decoded = decodeBackupFile(disk.bytes);
    disk.bytes.clear();
    if (!decoded) {
        qCInfo(lcBackup) << m_filePath << "cannot be read:" << decoded.error();
        m_unreadableProblem = decoded.error(); // kept aside by the next save
        return;
    }
    m_unreadableProblem.clear();
    // The file is the newest state; what only this process holds (an unsaved merge, books a
    // junk file wiped) is added back.
    BackupFile onDisk = std::move(decoded).value();
    absorbBackupFile(onDisk, m_file);
    m_file = std::move(onDisk);
}

void BackupStore::mergeOnQueue(const QList<Book>& books, const LiveLoadCoverage* coverage)
{
    const auto mergeInMemory = [&] {
        mergeBooks(m_file, books, coverage);
        m_file.lastUpdated = nowInWholeSeconds();
    };
    // Two processes saving at once would each drop what the other added: read, merge and write
    // as one step under the lock, against the file as it is now.
    QElapsedTimer elapsed;
    elapsed.start();
    bool merged = false;
    m_saveError = m_disk.whileLocked([&] {
        takeInChangesOnDisk();
        mergeInMemory();
        merged = true;
        return save();
    });
    if (!merged)
        mergeInMemory(); // written by the next save that gets the lock
    qCDebug(lcBackup).noquote() << "Merged" << books.size() << "books; the backup holds" << m_file.books.size()
                                << "books, saved"
                                << (m_saveError.isEmpty() ? QStringLiteral("in %1 ms").arg(elapsed.elapsed())
                                                          : m_saveError);
    if (!m_saveError.isEmpty())
        printLine(QCoreApplication::translate("BackupStore", "Failed to save backup: %1").arg(m_saveError));
    publishLater();
}

Result<BackupImport, QString> BackupStore::importFile(const QString& path)
{
    return m_queue.sync([this, path] { return importOnQueue(path); });
}

void BackupStore::importFileLater(
    const QString& path, QObject* context, std::function<void(const Result<BackupImport, QString>&)> done)
{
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
    if (!target.isEmpty() && QFileInfo(path).canonicalFilePath() == target)
        return QCoreApplication::translate("BackupStore", "That is the backup file itself; there is nothing to merge.");
    auto bytes = readBackupToImport(path);
    if (!bytes)
        return bytes.error();
    auto decoded = decodeBackupFile(bytes.value());
    bytes = QByteArray();
    if (!decoded)
        return QCoreApplication::translate("BackupStore", "%1 is not a Pagelark backup: %2")
            .arg(QDir::toNativeSeparators(path), decoded.error());

    BackupImport added;
    bool merged = false;
    const QString error = m_disk.whileLocked([&] {
        takeInChangesOnDisk();
        const auto books = m_file.books.size();
        const int annotations = m_file.annotationCount();
        const bool changed = absorbBackupFile(m_file, decoded.value());
        merged = true;
        added = { int(m_file.books.size() - books), m_file.annotationCount() - annotations };
        return changed ? save() : QString();
    });
    if (merged)
        m_saveError = error;
    publishLater();
    if (!error.isEmpty())
        return merged ? QCoreApplication::translate("BackupStore", "Failed to save backup: %1").arg(error) : error;
    qCInfo(lcBackup) << "Merged" << path << "into the backup:" << added.books << "books and" << added.annotations
                     << "annotations added";
    return added;
}

QString BackupStore::save()
{
    if (!m_unreadableProblem.isEmpty()) {
        if (const QString error = m_disk.setAside(QCoreApplication::translate("BackupStore", "backup"));
            !error.isEmpty())
            return error;
        qCInfo(lcBackup) << "The unreadable" << m_filePath << "was set aside";
        m_unreadableProblem.clear();
    }
    return m_disk.write(encodeBackupFile(m_file));
}

void BackupStore::publishLater()
{
    const Status status { m_file.lastUpdated.value_or(QDateTime()), int(m_file.books.size()), m_file.annotationCount(),
        m_file.removedAnnotationCount(), m_saveError, m_unreadableProblem };
    QMetaObject::invokeMethod(
        this, [this, status] { publish(status); }, Qt::QueuedConnection);
}

void BackupStore::publish(const Status& status)
{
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
    if (target.exists() && source.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return true;

    QFile file(backupFile);
    if (!source.isFile())
        return fail(QCoreApplication::translate("BackupStore", "There is no backup file yet."));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());

    const QString error = saveFile(destination, bytes, SaveTarget::userChosen);
    if (!error.isEmpty())
        return fail(QDir::toNativeSeparators(destination) + QStringLiteral(": ") + error);
    return true;
}

} // namespace pagelark
