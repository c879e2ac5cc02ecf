#pragma once

#include "backup/backup_file.h"
#include "backup/backup_index.h"
#include "library/book.h"
#include "platform/serial_queue.h"
#include "platform/shared_file.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pagelark {

// What merging a saved backup file added.
struct BackupImport {
    int books = 0;
    int annotations = 0;
};

// Owns PagelarkBackup.json: a merge-only snapshot of everything ever loaded from Apple Books.
// The decoded file lives on a private serial queue; `merge` only enqueues, `loadBooks` waits.
// The published status changes on the thread the store lives on (the main thread).
// The file is decoded only when it is needed: a merge that would change nothing (the index beside
// it says it already holds that very load) leaves it as it is, and the status comes from the index.
// Nor is it held when it need not be: a store that holds nothing of it merges a load book by book
// as it reads the file and writes the new one, and keeps only the counts. Once something needed it
// whole (the backup as a source, an import, a save that failed), it is held, and what it holds is
// never lost to another process's save or to junk written in its place.
class BackupStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime lastBackupDate READ lastBackupDate NOTIFY lastBackupDateChanged)
    Q_PROPERTY(int bookCount READ bookCount NOTIFY bookCountChanged)
    Q_PROPERTY(int annotationCount READ annotationCount NOTIFY annotationCountChanged)
    Q_PROPERTY(int removedAnnotationCount READ removedAnnotationCount NOTIFY removedAnnotationCountChanged)
    Q_PROPERTY(QString lastSaveError READ lastSaveError NOTIFY lastSaveErrorChanged)
    Q_PROPERTY(QString unreadableFileProblem READ unreadableFileProblem NOTIFY unreadableFileProblemChanged)
    Q_PROPERTY(QString backupFileURL READ backupFileURL CONSTANT)

public:
    // The process-wide store on <data folder>/PagelarkBackup.json, created on first use.
    static BackupStore& shared();
    // The shared store if something has used it, else null (never creates it).
    static BackupStore* sharedIfCreated();
    static QString defaultFilePath();

    // Reads the status of `filePath` on the store's queue, before anything else runs there: from
    // its index when that describes it, else by decoding it (`waitUntilIdle` waits for it). An
    // unreadable file leaves the store empty and is moved aside (never overwritten) by the first save.
    explicit BackupStore(QString filePath, QObject* parent = nullptr);
    ~BackupStore() override;

    // Merges books loaded from Apple Books; with the `coverage` of a complete live load the
    // removal marks follow it too (see mergeBooks).
    void merge(QList<Book> books, std::optional<LiveLoadCoverage> coverage = std::nullopt);
    QList<Book> loadBooks();

    QString backupFileURL() const { return m_filePath; }

    // Merges a saved backup file (a copy, or one from another machine) into this one, under the
    // lock like every merge: what only that file holds is added with its removal marks, what this
    // backup holds stays as it is, placeholder titles never win. A file that cannot be read as a
    // backup, or this backup itself, is refused with the reason and changes nothing.
    Result<BackupImport, QString> importFile(const QString& path);
    // The same without waiting: `done` runs on `context`'s thread with the outcome.
    void importFileLater(
        const QString& path, QObject* context, std::function<void(const Result<BackupImport, QString>&)> done);

    // Copies the file as it is on disk; an existing destination is replaced only once the copy
    // is complete. On failure prints "Failed to export backup: …" and returns the reason.
    bool saveCopy(const QString& destination, QString* errorMessage = nullptr);
    // The same for any backup file, without a store (nothing decoded, nothing left running).
    static bool saveCopy(const QString& backupFile, const QString& destination, QString* errorMessage = nullptr);

    // Waits for every merge requested so far; called on the store's own thread it also delivers
    // their published status, so it is current when this returns.
    void waitUntilIdle();

    QDateTime lastBackupDate() const { return m_lastBackupDate; }
    int bookCount() const { return m_bookCount; }
    int annotationCount() const { return m_annotationCount; }
    // Annotations the latest complete live load no longer had.
    int removedAnnotationCount() const { return m_removedAnnotationCount; }
    // Why the last save failed; empty once a save succeeds.
    QString lastSaveError() const { return m_lastSaveError; }
    // Why the file on disk cannot be read (the store then starts without it, and the next save
    // moves it aside to PagelarkBackup.unreadable-<UTC time>.json); empty when it can be.
    QString unreadableFileProblem() const { return m_unreadableFileProblem; }

signals:
    void lastBackupDateChanged();
    void bookCountChanged();
    void annotationCountChanged();
    void removedAnnotationCountChanged();
    void lastSaveErrorChanged();
    void unreadableFileProblemChanged();

private:
    struct Status {
        QDateTime lastBackupDate;
        int bookCount = 0;
        int annotationCount = 0;
        int removedAnnotationCount = 0;
        QString saveError;
        QString unreadableFileProblem;
    };

    struct Summary {
        QDateTime lastBackup;
        int bookCount = 0;
        int annotationCount = 0;
        int removedAnnotationCount = 0;
    };
    static Summary summaryOf(const BackupIndex& index);

    void startUp();
    // Counts the file on disk for the status, holding nothing of it. False when that cannot be
    // done: it is then to be decoded whole (which tells why it cannot be read, or counts it).
    bool countFileOnDisk();
    void mergeOnQueue(const QList<Book>& books, const LiveLoadCoverage* coverage);
    // The merge book by book, reading the file on disk while the new one is written: only when
    // nothing of the file is held. Nullopt when it cannot be done so (something is held, or the
    // file is missing or not one it can read in one pass); else the save's error, empty on success.
    std::optional<QString> mergeInPieces(
        const QList<Book>& books, const LiveLoadCoverage* coverage, const LoadDigest& load);
    Result<BackupImport, QString> importOnQueue(const QString& path);
    // True when the backup on disk already holds this very load, marks and all; then only the
    // index's date moves on.
    bool holdsAlready(const LoadDigest& load);
    // Another process (the CLI, a second window) may have saved since: take in what it wrote.
    // What equals `live` shares its text (it is about to be merged in).
    void takeInChangesOnDisk(const QList<Book>* live = nullptr);
    QString save(const LoadDigest* load); // the reason on failure, empty on success
    // After a save: the index beside it, for the version just written.
    void saved(std::uint64_t hash, const BackupSummary& summary, const LoadDigest* load);
    void summarise(const BackupSummary& held);
    // Hands the state on the queue to the store's thread.
    void publishLater();
    void publish(const Status& status);

    const QString m_filePath;
    // Touched only on m_queue after construction:
    SharedFile m_disk; // its last version seen is the one m_file holds; none while nothing is held
    const QString m_indexPath;
    BackupFile m_file;
    bool m_unsaved = false; // m_file holds a merge no save has written yet
    QDateTime m_indexDate; // the last backup date of the index that describes the version read
    Summary m_summary;
    QString m_unreadableProblem; // why the file on disk cannot be read
    QString m_saveError;

    QDateTime m_lastBackupDate;
    int m_bookCount = 0;
    int m_annotationCount = 0;
    int m_removedAnnotationCount = 0;
    QString m_lastSaveError;
    QString m_unreadableFileProblem;

    SerialQueue m_queue; // last: stops (running what is queued) before the state above goes
};

} // namespace pagelark
