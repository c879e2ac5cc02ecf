#pragma once

#include <QString>

namespace pagelark {

// Why a load from Apple Books' databases failed; the description is what the user sees.
enum class DatabaseError { booksNotFound, annotationsNotFound, cannotOpenBooks, cannotOpenAnnotations, queryFailed };

inline QString description(DatabaseError error)
{
    switch (error) {
    case DatabaseError::booksNotFound:
        return QStringLiteral("Books database not found.");
    case DatabaseError::annotationsNotFound:
        return QStringLiteral("Annotations database not found.");
    case DatabaseError::cannotOpenBooks:
        return QStringLiteral("Cannot open Books database file.");
    case DatabaseError::cannotOpenAnnotations:
        return QStringLiteral("Cannot open Annotations database file.");
    case DatabaseError::queryFailed:
        return QStringLiteral("Database query failed.");
    }
    return QStringLiteral("Database query failed.");
}

} // namespace pagelark
