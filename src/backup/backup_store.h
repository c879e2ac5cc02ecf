#pragma once

#include "backup/backup_file.h"
#include "library/book.h"
#include "platform/serial_queue.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace pagelark {

// Owns PagelarkBackup.json: a merge-only snapshot of everything ever loaded from Apple Books.
// The decoded file lives on a private serial queue; `merge` only enqueues, `loadBooks` waits.
// The published status changes on the thread the store lives on (the main thread).
class BackupStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime lastBackupDate READ lastBackupDate NOTIFY lastBackupDateChanged)
    Q_PROPERTY(int bookCount READ bookCount NOTIFY bookCountChanged)
    Q_PROPERTY(int annotationCount READ annotationCount NOTIFY annotationCountChanged)
    Q_PROPERTY(QString lastSaveError READ lastSaveError NOTIFY lastSaveErrorChanged)
    Q_PROPERTY(QString backupFileURL READ backupFileURL CONSTANT)

public:
    // The process-wide store on <data folder>/PagelarkBackup.json, created on first use.
    static BackupStore& shared();
    static QString defaultFilePath();

    // Reads and decodes `filePath` on the store's queue, before anything else runs there; the
    // status follows once it is decoded (`waitUntilIdle` waits for it). An unreadable file leaves
    // the store empty and is moved aside (never overwritten) by the first save.
    explicit BackupStore(QString filePath, QObject* parent = nullptr);
    ~BackupStore() override;

    void merge(QList<Book> books);
    QList<Book> loadBooks();

    QString backupFileURL() const { return m_filePath; }

    // Copies the file as it is on disk; an existing destination is replaced only once the copy
    // is complete. On failure prints "Failed to export backup: …" and returns the reason.
    bool saveCopy(const QString& destination, QString* errorMessage = nullptr);

    // Waits for every merge requested so far; called on the store's own thread it also delivers
    // their published status, so it is current when this returns.
    void waitUntilIdle();

    QDateTime lastBackupDate() const { return m_lastBackupDate; }
    int bookCount() const { return m_bookCount; }
    int annotationCount() const { return m_annotationCount; }
    // Why the last save failed; empty once a save succeeds.
    QString lastSaveError() const { return m_lastSaveError; }

    // The name an unreadable file is moved to: PagelarkBackup.unreadable-<UTC time>.json.
    static QString unreadableFileName(const QString& filePath, const QDateTime& now);

signals:
    void lastBackupDateChanged();
    void bookCountChanged();
    void annotationCountChanged();
    void lastSaveErrorChanged();

private:
    struct Status {
        QDateTime lastBackupDate;
        int bookCount = 0;
        int annotationCount = 0;
    };

    // What identifies the file on disk as this store last read or wrote it.
    struct DiskStamp {
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const DiskStamp&) const = default;
    };
    static DiskStamp stampOf(const QString& filePath);

    void readFromDisk();
    void mergeOnQueue(const QList<Book>& books);
    // Another process (the CLI, a second window) may have saved since: take in what it added.
    void absorbChangesOnDisk();
    QString save(); // the reason on failure, empty on success
    QString moveUnreadableFileAside();
    void publish(const Status& status, const QString& saveError);
    Status statusOf(const BackupFile& file) const;

    const QString m_filePath;
    BackupFile m_file; // touched only on m_queue after construction
    bool m_unreadableOnDisk = false; // likewise
    DiskStamp m_diskStamp; // likewise

    QDateTime m_lastBackupDate;
    int m_bookCount = 0;
    int m_annotationCount = 0;
    QString m_lastSaveError;

    SerialQueue m_queue; // last: stops (running what is queued) before the state above goes
};

} // namespace pagelark
