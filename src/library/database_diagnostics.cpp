/*
 * Counts what Apple Books' two databases really hold. The file locations come first, then the
 * library's asset IDs, then every annotation row sorted into kinds, and finally the two ID lists
 * are compared to find books with annotations and orphaned IDs. Both reads go through
 * readDatabase, which may run a lambda more than once, so each lambda resets everything it fills
 * before reading. Any locate or read failure returns that error in place of the figures. toJson
 * writes the result out field by field.
 */
#include "library/database_diagnostics.h"

#include "library/annotation_row.h"
#include "library/apple_books_reader.h"
#include "library/database_snapshot.h"
#include "library/sqlite_statement.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace pagelark {

Result<DatabaseDiagnosticInfo, DatabaseError> collectDiagnostics(const AppleBooksReader& reader)
{
    const auto located = reader.locateDatabaseFiles();
    // A database that cannot be located stops the run before anything is opened.
    if (!located)
        return located.error();
    const DatabasePaths& paths = located.value();

    DatabaseDiagnosticInfo info;
    info.booksDBPath = paths.library;
    info.annotationsDBPath = paths.annotations;

    // Figures from part of a database would look like a real (smaller) library: a database that
    // cannot be read through to the end fails the run with the reason instead.
    const auto readBooks = [&](const SqliteConnection& connection) -> std::optional<DatabaseError> {
        info.assetIdsInBooks.clear();
        info.totalBooksInDB = 0;
        SqliteStatement row(connection, diagnosticsBooksStatement);
        // Through queryError, a file that is not a database or cannot be opened gives
        // cannotOpenBooks; any other failure gives queryFailed with SQLite's message.
        if (!row.isValid())
            return queryError(connection, row.prepareResult(), DatabaseError::cannotOpenBooks);
        int result;
        while ((result = row.step()) == SQLITE_ROW) {
            if (row.isNull(0))
                continue;
            info.assetIdsInBooks.append(row.text(0));
            // Duplicate IDs are all counted, so two rows for "A" add 2 to the total and list "A"
            // twice.
            ++info.totalBooksInDB;
        }
        // Any end other than SQLITE_DONE, such as a busy or corrupt database, fails the whole run
        // rather than returning partial counts.
        if (result != SQLITE_DONE)
            return queryError(connection, result, DatabaseError::cannotOpenBooks);
        return std::nullopt;
    };
    if (auto error = readDatabase(paths.library, DatabaseError::cannotOpenBooks, readBooks))
        return *error;

    // Maps each asset ID to its number of kept annotations. It lives outside the lambda so the
    // cross-reference below can use it.
    QHash<QString, int> usableCounts;
    const auto readAnnotations = [&](const SqliteConnection& connection) -> std::optional<DatabaseError> {
        usableCounts.clear();
        info.assetIdsInAnnotations.clear();
        info.totalAnnotationsInDB = info.deletedAnnotations = info.emptyAnnotations = 0;
        SqliteStatement row(connection, diagnosticsAnnotationsStatement);
        if (!row.isValid())
            return queryError(connection, row.prepareResult(), DatabaseError::cannotOpenAnnotations);
        int result;
        while ((result = row.step()) == SQLITE_ROW) {
            // Every row is counted here, including rows with no asset ID, which go into no other
            // counter.
            ++info.totalAnnotationsInDB;
            constexpr AnnotationRowColumns columns { .assetId = 0, .selectedText = 1, .note = 2, .deleted = 3 };
            switch (annotationRowKind(row, columns)) {
            case AnnotationRowKind::noAssetId:
                break;
            case AnnotationRowKind::deleted:
                ++info.deletedAnnotations;
                break;
            case AnnotationRowKind::empty:
                ++info.emptyAnnotations;
                break;
            case AnnotationRowKind::kept: {
                const QString assetId = row.text(0);
                int& count = usableCounts[assetId];
                // The ID is listed only on its first kept row: three kept rows for "A" give a
                // count of 3 and one entry.
                if (count++ == 0)
                    info.assetIdsInAnnotations.append(assetId);
                break;
            }
            }
        }
        if (result != SQLITE_DONE)
            return queryError(connection, result, DatabaseError::cannotOpenAnnotations);
        return std::nullopt;
    };
    if (auto error = readDatabase(paths.annotations, DatabaseError::cannotOpenAnnotations, readAnnotations))
        return *error;

    const QSet<QString> inBooks(info.assetIdsInBooks.cbegin(), info.assetIdsInBooks.cend());
    for (const QString& assetId : std::as_const(info.assetIdsInAnnotations)) {
        // If "X" has two kept annotations but no library row, "X" is listed as orphaned and
        // annotationsWithoutBooks grows by 2.
        if (!inBooks.contains(assetId)) {
            info.orphanedAssetIds.append(assetId);
            info.annotationsWithoutBooks += usableCounts.value(assetId);
        }
    }
    // This walks the book list with duplicates kept, so an annotated ID that appears twice in the
    // library counts twice.
    for (const QString& assetId : std::as_const(info.assetIdsInBooks)) {
        if (usableCounts.contains(assetId))
            ++info.booksWithAnnotations;
    }
    return info;
}

QJsonObject toJson(const DatabaseDiagnosticInfo& info)
{
    // A missing path is written as JSON null, not as an empty string.
    const auto path = [](const std::optional<QString>& p) { return p ? QJsonValue(*p) : QJsonValue(); };
    return {
        { QStringLiteral("booksDBPath"), path(info.booksDBPath) },
        { QStringLiteral("annotationsDBPath"), path(info.annotationsDBPath) },
        { QStringLiteral("totalBooksInDB"), info.totalBooksInDB },
        { QStringLiteral("totalAnnotationsInDB"), info.totalAnnotationsInDB },
        { QStringLiteral("booksWithAnnotations"), info.booksWithAnnotations },
        { QStringLiteral("annotationsWithoutBooks"), info.annotationsWithoutBooks },
        { QStringLiteral("deletedAnnotations"), info.deletedAnnotations },
        { QStringLiteral("emptyAnnotations"), info.emptyAnnotations },
        { QStringLiteral("assetIdsInBooks"), QJsonArray::fromStringList(info.assetIdsInBooks) },
        { QStringLiteral("assetIdsInAnnotations"), QJsonArray::fromStringList(info.assetIdsInAnnotations) },
        { QStringLiteral("orphanedAssetIds"), QJsonArray::fromStringList(info.orphanedAssetIds) },
    };
}

} // namespace pagelark
