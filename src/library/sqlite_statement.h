#pragma once

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace pagelark {

// One SQLite connection, closed when it goes out of scope. Read-only by default: nothing of
// Apple Books' may ever be written, and a missing file must not be created. `path` may be a
// "file:" URI when `flags` has SQLITE_OPEN_URI; `vfs` names one of SQLite's own VFSes.
class SqliteConnection {
public:
    explicit SqliteConnection(
        const QString& path, int flags = SQLITE_OPEN_READONLY, int busyTimeoutMs = 3000, const char* vfs = nullptr);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool isOpen() const { return m_openResult == SQLITE_OK; }
    int openResult() const { return m_openResult; }
    sqlite3* handle() const { return m_db; }
    QString errorMessage() const;

private:
    sqlite3* m_db = nullptr;
    int m_openResult = SQLITE_ERROR;
};

// A prepared statement: prepared in the constructor, finalized in the destructor, so an early
// return can never leak it. Column accessors are typed and index from 0.
class SqliteStatement {
public:
    SqliteStatement(const SqliteConnection& connection, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return m_statement != nullptr; }
    int prepareResult() const { return m_prepareResult; }

    bool bindText(int index, const QString& text);
    bool bindInt64(int index, std::int64_t value);
    bool bindDouble(int index, double value);
    bool bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool reset();

    int columnType(int column) const { return sqlite3_column_type(m_statement, column); }
    bool isNull(int column) const { return columnType(column) == SQLITE_NULL; }
    QString text(int column) const; // NULL reads as the empty string
    std::optional<QString> optionalText(int column) const;
    // Bytes of the column's text, without building a string.
    int byteCount(int column) const { return sqlite3_column_bytes(m_statement, column); }
    const char* rawText(int column) const
    {
        return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    }
    int int32(int column) const { return sqlite3_column_int(m_statement, column); }
    std::int64_t int64(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    std::optional<std::int64_t> optionalInt64(int column) const;
    std::optional<double> optionalReal(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_prepareResult = SQLITE_ERROR;
};

} // namespace pagelark
