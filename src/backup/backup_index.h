#pragma once

#include "backup/backup_file.h"
#include "library/book.h"
#include "platform/shared_file.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace pagelark {

// What a live load handed to the backup, in a few bytes per book: enough to tell that a later
// load is the same without keeping the load itself.
struct LoadDigest {
    using Digest = std::array<std::uint64_t, 2>;
    QHash<QString, Digest> books; // by asset ID, every book of the load (with or without annotations)
    // What the load may mark as removed: whether it was complete, with orphans, and which books
    // the library had.
    Digest scope {};

    bool operator==(const LoadDigest&) const = default;
};

// Every field a merge reads, of every book and annotation, in the order given, and of the
// coverage but its date (which only dates new marks).
LoadDigest digestOfLoad(const QList<Book>& books, const LiveLoadCoverage* coverage);

// A cheap hash of a file's bytes, read in pieces; nullopt when it cannot be read.
std::optional<std::uint64_t> contentHashOfFile(const QString& path);
std::uint64_t contentHash(QByteArrayView bytes);

// Hashes bytes handed over piece by piece (as a file is written).
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;
    void add(QByteArrayView bytes);
    std::uint64_t result() const;

private:
    struct State;
    State* m_state;
};

// The sidecar saved beside the backup (PagelarkBackup.index) with every save, under the same lock:
// which version of the backup it describes, the status a view shows, and the last live load merged
// into that version. While it describes the file on disk, a load equal to that one would change
// nothing, so the backup is neither decoded nor rewritten. Anything doubtful about it (missing,
// unreadable, another version of the backup) means a full merge, which writes it anew.
struct BackupIndex {
    SharedFile::Stamp backup; // the backup file as it was saved
    std::uint64_t backupHash = 0; // of its bytes: catches a change the stamp misses
    // The backup's status: when a load last found it complete (a merge or a load that changed
    // nothing), and what it holds.
    QDateTime lastBackup;
    int bookCount = 0;
    int annotationCount = 0;
    int removedAnnotationCount = 0;
    std::optional<LoadDigest> lastLoad; // none when the last save did not come from a load

    bool operator==(const BackupIndex&) const = default;

    // Whether this describes the backup at `backupPath` as it is on disk now (reads it to hash it).
    bool describes(const QString& backupPath) const;
    bool describes(const SharedFile::Stamp& stamp, std::uint64_t hash) const;
};

QString backupIndexPath(const QString& backupPath); // PagelarkBackup.index beside the backup

// Nullopt when there is none or it cannot be read or understood.
std::optional<BackupIndex> readBackupIndex(const QString& path);
QString writeBackupIndex(const QString& path, const BackupIndex& index); // the reason on failure

} // namespace pagelark
