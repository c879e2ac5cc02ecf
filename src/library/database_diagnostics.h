#pragma once

#include "library/database_error.h"
#include "platform/result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace pagelark {

class AppleBooksReader;

// What is really in Apple Books' two databases, and what a load leaves out.
struct DatabaseDiagnosticInfo {
    std::optional<QString> booksDBPath;
    std::optional<QString> annotationsDBPath;
    int totalBooksInDB = 0;
    int totalAnnotationsInDB = 0;
    int booksWithAnnotations = 0;
    int annotationsWithoutBooks = 0;
    int deletedAnnotations = 0;
    int emptyAnnotations = 0;
    QStringList assetIdsInBooks; // query order, duplicates kept
    QStringList assetIdsInAnnotations; // distinct IDs of usable annotations, first occurrence first
    QStringList orphanedAssetIds; // of those, the ones without a library row

    bool operator==(const DatabaseDiagnosticInfo&) const = default;
};

inline constexpr const char* diagnosticsBooksStatement
    = "SELECT ZASSETID FROM ZBKLIBRARYASSET WHERE ZASSETID IS NOT NULL";
inline constexpr const char* diagnosticsAnnotationsStatement = "    SELECT \n"
                                                               "        ZANNOTATIONASSETID,\n"
                                                               "        ZANNOTATIONSELECTEDTEXT,\n"
                                                               "        ZANNOTATIONNOTE,\n"
                                                               "        ZANNOTATIONDELETED\n"
                                                               "    FROM ZAEANNOTATION";

// Fails as a load would: a database that is missing, cannot be opened or cannot be read to the end.
Result<DatabaseDiagnosticInfo, DatabaseError> collectDiagnostics(const AppleBooksReader& reader);

// Every field, under its own name (absent paths as null).
QJsonObject toJson(const DatabaseDiagnosticInfo& info);

} // namespace pagelark
