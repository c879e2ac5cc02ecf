#pragma once

#include <QCoreApplication>
#include <QString>

namespace pagelark {

enum class DatabaseErrorKind {
    booksNotFound,
    annotationsNotFound,
    cannotOpenBooks,
    cannotOpenAnnotations,
    queryFailed
};

// Why a load from Apple Books' databases failed; the description is what the user sees. A failed
// query carries SQLite's own reason, since "locked", "no such table" and "malformed" each ask the
// user for something different.
struct DatabaseError {
    using enum DatabaseErrorKind;

    DatabaseError(DatabaseErrorKind kind, QString reason = {})
        : kind(kind)
        , reason(std::move(reason))
    { }

    DatabaseErrorKind kind;
    QString reason;

    bool operator==(const DatabaseError&) const = default;
    // Comparing with a kind ignores the reason.
    bool operator==(DatabaseErrorKind other) const { return kind == other; }
};

inline QString description(const DatabaseError& error)
{
    switch (error.kind) {
    case DatabaseError::booksNotFound:
        return QCoreApplication::translate("DatabaseError", "Books database not found.");
    case DatabaseError::annotationsNotFound:
        return QCoreApplication::translate("DatabaseError", "Annotations database not found.");
    case DatabaseError::cannotOpenBooks:
        return QCoreApplication::translate("DatabaseError", "Cannot open Books database file.");
    case DatabaseError::cannotOpenAnnotations:
        return QCoreApplication::translate("DatabaseError", "Cannot open Annotations database file.");
    case DatabaseError::queryFailed:
        break;
    }
    if (error.reason.isEmpty())
        return QCoreApplication::translate("DatabaseError", "Database query failed.");
    return QCoreApplication::translate("DatabaseError", "Database query failed: %1")
        .arg(error.reason + (error.reason.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")));
}

} // namespace pagelark
