#pragma once

#include "library/book.h"
#include "library/database_error.h"
#include "platform/result.h"

#include <QList>
#include <QSet>
#include <QString>

namespace pagelark {

class DataFolderAccess;

struct DatabasePaths {
    QString library;
    QString annotations;

    bool operator==(const DatabasePaths&) const = default;
};

// Reads Apple Books' library and annotations databases into `Book` values. Holds no state of
// its own: every call opens the files read-only, reads them and closes them again, so it may run
// on any thread and several calls may overlap.
class AppleBooksReader {
public:
    static const char* const libraryStatement;
    static const char* const annotationsStatement;
    static const char* const bookAnnotationsStatement;

    explicit AppleBooksReader(DataFolderAccess& access);

    // The library file (BKLibrary*.sqlite) and annotations file (AEAnnotation*.sqlite), looked up
    // below the granted folder first and in Apple Books' own container otherwise.
    Result<DatabasePaths, DatabaseError> locateDatabaseFiles() const;

    // Every book with at least one kept annotation, most annotated first, each book's
    // annotations in reading order. With `includeOrphans`, annotations whose book has no
    // library row are gathered under "[Missing Book Data]" placeholder books. `libraryAssetIds`,
    // when given, receives the asset ID of every book row (with annotations or not).
    Result<QList<Book>, DatabaseError> loadLiveLibrary(
        bool includeOrphans, QSet<QString>* libraryAssetIds = nullptr) const;

    // One book's kept annotations in reading order.
    Result<QList<Annotation>, DatabaseError> fetchAnnotations(const QString& assetId) const;

    DataFolderAccess& access() const { return m_access; }

private:
    DataFolderAccess& m_access;
};

// The made-up book that holds annotations whose asset ID has no library row.
Book placeholderBook(const QString& assetId, QList<Annotation> annotations);

} // namespace pagelark
