#include "backup/backup_store.h"

#include "platform/app_paths.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

namespace pagelark {

namespace {

QDateTime nowInWholeSeconds()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
}

// The decoded file, or nothing when it is not a readable, well-formed backup.
std::optional<BackupFile> readBackupFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    auto decoded = decodeBackupFile(bytes);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded).value();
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
        return created;
    }();
    return *store;
}

QString BackupStore::defaultFilePath()
{
    return AppPaths::dataFolder() + QStringLiteral("/PagelarkBackup.json");
}

BackupStore::BackupStore(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    // A large backup takes a while to decode; the caller (the app's start-up) need not wait.
    // Everything else runs on the same queue, so it sees the decoded file.
    m_queue.async([this] {
        readFromDisk();
        const Status status = statusOf(m_file);
        QMetaObject::invokeMethod(
            this, [this, status] { publish(status, m_lastSaveError); }, Qt::QueuedConnection);
    });
}

void BackupStore::readFromDisk()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    std::optional<BackupFile> file = readBackupFile(m_filePath);
    m_unreadableOnDisk = !file;
    if (file)
        m_file = std::move(*file);
    m_diskStamp = stampOf(m_filePath);
}

BackupStore::~BackupStore()
{
    m_queue.waitUntilIdle();
}

void BackupStore::merge(QList<Book> books)
{
    m_queue.async([this, books = std::move(books)] { mergeOnQueue(books); });
}

QList<Book> BackupStore::loadBooks()
{
    return m_queue.sync([this] {
        absorbChangesOnDisk();
        return booksFromBackup(m_file);
    });
}

void BackupStore::waitUntilIdle()
{
    m_queue.waitUntilIdle();
    if (thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

BackupStore::Status BackupStore::statusOf(const BackupFile& file) const
{
    return { file.lastUpdated.value_or(QDateTime()), int(file.books.size()), file.annotationCount() };
}

BackupStore::DiskStamp BackupStore::stampOf(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists())
        return {};
    // The change time moves with every atomic replace, even one within the same millisecond.
    return { info.size(), info.lastModified(), info.fileTime(QFileDevice::FileMetadataChangeTime) };
}

void BackupStore::absorbChangesOnDisk()
{
    const DiskStamp stamp = stampOf(m_filePath);
    if (stamp == m_diskStamp)
        return;
    m_diskStamp = stamp;
    if (stamp.size < 0)
        return; // removed meanwhile: the next save writes everything again
    const std::optional<BackupFile> theirs = readBackupFile(m_filePath);
    if (!theirs) {
        m_unreadableOnDisk = true; // kept aside by the next save, as at start-up
        return;
    }
    absorbBackupFile(m_file, *theirs);
    m_unreadableOnDisk = false;
}

void BackupStore::mergeOnQueue(const QList<Book>& books)
{
    // Two processes saving at once would each drop what the other added.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath()); // a failure is reported by the save
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    lock.tryLock(10000); // saving without it beats not saving at all
    absorbChangesOnDisk();
    mergeBooks(m_file, books);
    m_file.lastUpdated = nowInWholeSeconds();
    const QString error = save();
    if (error.isEmpty())
        m_diskStamp = stampOf(m_filePath);
    else
        printLine(QStringLiteral("Failed to save backup: ") + error);
    const Status status = statusOf(m_file);
    QMetaObject::invokeMethod(
        this, [this, status, error] { publish(status, error); }, Qt::QueuedConnection);
}

QString BackupStore::save()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(folder));

    if (m_unreadableOnDisk) {
        const QString error = moveUnreadableFileAside();
        if (!error.isEmpty())
            return error;
        m_unreadableOnDisk = false;
    }

    const QByteArray bytes = encodeBackupFile(m_file);
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString BackupStore::unreadableFileName(const QString& filePath, const QDateTime& now)
{
    const QFileInfo info(filePath);
    return info.completeBaseName() + QStringLiteral(".unreadable-")
        + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + QLatin1Char('.') + info.suffix();
}

QString BackupStore::moveUnreadableFileAside()
{
    if (!QFileInfo::exists(m_filePath) && !QFileInfo(m_filePath).isSymLink())
        return {}; // someone removed it meanwhile: nothing left to keep
    const QFileInfo info(m_filePath);
    const QString base
        = info.absolutePath() + QLatin1Char('/') + unreadableFileName(m_filePath, QDateTime::currentDateTimeUtc());
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base.chopped(info.suffix().size() + 1) + QStringLiteral("-%1.").arg(n) + info.suffix();
    // A rename keeps a folder in the file's place too, and never copies or truncates anything.
    if (!QDir().rename(m_filePath, target))
        return QStringLiteral("The unreadable backup %1 could not be moved aside, so it was left as it is.")
            .arg(QDir::toNativeSeparators(m_filePath));
    printLine(QStringLiteral("The unreadable backup was kept as %1.").arg(QDir::toNativeSeparators(target)));
    return {};
}

void BackupStore::publish(const Status& status, const QString& saveError)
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
    if (m_lastSaveError != saveError) {
        m_lastSaveError = saveError;
        emit lastSaveErrorChanged();
    }
}

bool BackupStore::saveCopy(const QString& destination, QString* errorMessage)
{
    const auto fail = [&](const QString& reason) {
        printLine(QStringLiteral("Failed to export backup: ") + reason);
        if (errorMessage)
            *errorMessage = reason;
        return false;
    };

    // Copying the backup onto itself would first delete it.
    const QFileInfo source(m_filePath);
    const QFileInfo target(destination);
    if (target.exists() && source.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return true;

    QFile file(m_filePath);
    if (!source.isFile())
        return fail(QStringLiteral("There is no backup file yet."));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());

    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(destination)));
    QSaveFile copy(destination);
    if (!copy.open(QIODevice::WriteOnly))
        return fail(copy.errorString());
    if (copy.write(bytes) != bytes.size()) {
        const QString error = copy.errorString();
        copy.cancelWriting();
        return fail(error);
    }
    if (!copy.commit())
        return fail(copy.errorString());
    return true;
}

} // namespace pagelark
