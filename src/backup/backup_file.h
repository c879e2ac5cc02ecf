#pragma once

#include "library/book.h"
#include "platform/file_save.h"
#include "platform/result.h"
#include "platform/shared_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace pagelark {

struct BackupBook {
    QString assetId;
    QString title;
    QString author;
    std::optional<QString> genre;
    QHash<QString, AnnotationRecord> annotations; // by annotationKey
    // When a complete live load first had none of its annotations (whole seconds, UTC); optional.
    std::optional<QDateTime> removedSince;

    bool operator==(const BackupBook&) const = default;
};

// What a backup holds.
struct BackupSummary {
    std::optional<QDateTime> lastUpdated;
    int books = 0;
    int annotations = 0;
    int removedAnnotations = 0; // with `removedSince`

    bool operator==(const BackupSummary&) const = default;
};

// The decoded PagelarkBackup.json.
struct BackupFile {
    std::int64_t version = 1;
    std::optional<QDateTime> lastUpdated; // whole seconds, UTC
    QHash<QString, BackupBook> books; // by asset ID

    bool operator==(const BackupFile&) const = default;

    int annotationCount() const;
    int removedAnnotationCount() const; // annotations with `removedSince`
    BackupSummary summary() const;
};

// What a complete live load could have shown: both databases read to the end. Without orphans it
// says nothing about books that have no library row, since their annotations may still be there.
struct LiveLoadCoverage {
    QDateTime loadedAt; // whole seconds, UTC: the date a first-time removal is marked with
    bool includesOrphans = false;
    QSet<QString> libraryAssetIds; // every book row of the library database

    bool covers(const QString& assetId) const { return includesOrphans || libraryAssetIds.contains(assetId); }
};

// Compact JSON; absent optionals are left out, dates are "2025-03-01T09:30:00Z".
QByteArray encodeBackupFile(const BackupFile& file);
// The same, handed to `sink` in pieces of 64 KiB as it is written. False once the sink failed.
bool encodeBackupFile(const BackupFile& file, const ChunkSink& sink);

// Strict: a missing required key, a value of the wrong type, a date in another form, nesting
// deeper than any backup has, or one annotation key twice with different contents fails the whole
// file, with a sentence saying what was wrong. Other repeated keys are merged, nothing dropped.
// An entry stored under the key earlier versions gave it moves to today's key.
Result<BackupFile, QString> decodeBackupFile(QByteArrayView json);
// The same, read piece by piece. An annotation equal to the one `live` has under the same book and
// key shares that one's text instead of holding a copy: a merge of `live` then costs no memory for
// what it already holds.
Result<BackupFile, QString> decodeBackupFile(const ChunkSource& source, const QList<Book>* live = nullptr);

// Adds and replaces, never removes. Books without annotations are skipped; a placeholder or
// empty title keeps the stored title, author and genre. An entry stored under the key an earlier
// version gave the same annotation is replaced too. Does not touch `lastUpdated`.
// Removal marks: given the `coverage` of a complete live load, every book and annotation it had
// loses `removedSince`, and every stored one of a covered book that it lacked gains it (keeping
// an earlier date). Without coverage (a partial or failed load) no mark changes.
void mergeBooks(BackupFile& file, const QList<Book>& books, const LiveLoadCoverage* coverage = nullptr);

// Counts what the backup `source` gives holds, book by book, holding no more than one. Nullopt when
// it cannot be counted so (not a valid backup, or one book twice): decode it whole instead.
std::optional<BackupSummary> summariseBackupFile(const ChunkSource& source);

// mergeBooks and the streamed encodeBackupFile in one pass: the backup `source` gives is merged
// with `books` and handed to `sink` book by book as it is read, so neither the file nor its
// decoded form is ever held whole; the result gives `updated` as its lastUpdated. Nullopt when the
// sink failed or the source cannot be merged so (not a valid backup, one book twice, its version
// after its books): what reached the sink is then to be thrown away, and the file decoded whole.
std::optional<BackupSummary> mergeBackupFile(const ChunkSource& source, const QList<Book>& books,
    const LiveLoadCoverage* coverage, const QDateTime& updated, const ChunkSink& sink);

// Adds what `other` holds and `file` lacks: books, annotations (by key, with their removal marks)
// and a real title where `file` only has a placeholder. What `file` holds stays as it is, its
// removal marks included. Returns whether `file` changed.
bool absorbBackupFile(BackupFile& file, const BackupFile& other);

// One new `Book` per backup book (in no particular order), its annotations in reading order, with
// their removal marks.
QList<Book> booksFromBackup(const BackupFile& file);

} // namespace pagelark
