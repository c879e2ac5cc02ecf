#pragma once

#include "library/database_error.h"

#include <QString>

#include <functional>
#include <optional>

namespace pagelark {

class SqliteConnection;

// Runs `read` against one of Apple Books' databases and returns its error, if any. `read` sees
// one consistent state of the database, WAL rows included, and the folder is left as it was
// found: no file is created, and neither the database nor its -wal file is changed, also where
// the folder is read-only. `read` may run more than once (when Apple Books wrote while it ran),
// so it must start from scratch each time, and it must not use the connection from two threads at
// once.
//
// How: a database in WAL mode is read without SQLite's shared-memory index (-shm), with the WAL
// index kept in heap memory (exclusive locking mode over a VFS that takes no file locks), or
// immutable when there is no WAL. Nothing then keeps a writer out, so the files' identity, size,
// modification times and headers are compared before and after, and a changed read is done
// again. If they changed while a writer has the database open (its -shm exists), the next read
// takes part in SQLite's own locking instead, which updates that -shm file and nothing else. A
// database in rollback-journal mode is read with SQLite's ordinary read-only locking. Whichever
// way, SQLite sees the files through a VFS that opens them read-only and never creates or
// deletes one.
using DatabaseRead = std::function<std::optional<DatabaseError>(const SqliteConnection&)>;
std::optional<DatabaseError> readDatabase(const QString& path, DatabaseErrorKind cannotOpen, const DatabaseRead& read);

// The error for a prepare or step result other than success: a file SQLite cannot use as a
// database gives `cannotOpen`, anything else a failed query with SQLite's reason.
DatabaseError queryError(const SqliteConnection& connection, int result, DatabaseErrorKind cannotOpen);

} // namespace pagelark
