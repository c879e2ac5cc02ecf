/*
 * Wraps the SQLite C API in two owning classes: a connection opened in its constructor and closed
 * in its destructor, and a statement prepared against an open connection and finalized in its own
 * destructor. Both keep the result code of their open or prepare step, so callers test isOpen or
 * isValid and can still read an error message after a failure. Binding, stepping and resetting
 * forward to SQLite, and the bool-returning calls report whether SQLite answered SQLITE_OK. The
 * optional column readers report a NULL column as absent rather than as an empty or zero value.
 */
#include "library/sqlite_statement.h"

#include <QFile>

namespace pagelark {

SqliteConnection::SqliteConnection(const QString& path, int flags, int busyTimeoutMs, const char* vfs)
{
    // The temporary UTF-8 buffer from toUtf8 lives until the end of this full expression, which
    // covers the whole open call.
    m_openResult = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, vfs);
    if (m_openResult != SQLITE_OK)
        return;
    // A zero or negative timeout installs no busy handler, so a locked database answers
    // SQLITE_BUSY at once instead of retrying.
    if (busyTimeoutMs > 0)
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // The last connection to close a WAL database checkpoints it and deletes its -wal file
    // unless told not to; a reader must leave both as it found them.
    if (!(flags & SQLITE_OPEN_READWRITE))
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

SqliteConnection::~SqliteConnection()
{
    // A failed open still hands back a handle that must be released.
    sqlite3_close_v2(m_db);
}

QString SqliteConnection::errorMessage() const
{
    // A null m_db means the open could not even hand back a handle, so only the stored result code
    // can describe the failure; otherwise the handle's latest error text is used, which also
    // covers later statement failures.
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(m_openResult));
}

SqliteStatement::SqliteStatement(const SqliteConnection& connection, const char* sql)
{
    if (!connection.isOpen())
        return;
    // Passing -1 makes SQLite read sql up to its terminating NUL; with a null tail pointer, only
    // the first statement is compiled and any text after it is ignored.
    m_prepareResult = sqlite3_prepare_v2(connection.handle(), sql, -1, &m_statement, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        // Finalizing a null statement does nothing; clearing m_statement is what makes isValid
        // false and step answer SQLITE_MISUSE.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::bindText(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, which is required because
    // utf8 is destroyed when this function returns.
    return sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bindInt64(int index, std::int64_t value)
{
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindDouble(int index, double value)
{
    return sqlite3_bind_double(m_statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindNull(int index)
{
    return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
}

int SqliteStatement::step()
{
    return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE;
}

bool SqliteStatement::reset()
{
    return sqlite3_reset(m_statement) == SQLITE_OK;
}

QString SqliteStatement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (!data)
        return QString();
    // The byte count is read after the text pointer, so text containing NUL bytes is kept whole
    // and no strlen scan is needed.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    // Here a NULL column is absent, whereas text() would read it as the empty string.
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> SqliteStatement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}

std::optional<double> SqliteStatement::optionalReal(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

} // namespace pagelark
