#include "library/database_snapshot.h"

#include "library/reader_log.h"
#include "library/sqlite_statement.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace pagelark {

namespace {

constexpr int maximumAttempts = 3;
constexpr int lockWaitMs = 3000; // Apple Books may hold a lock for a moment

// One of SQLite's own VFSes, except that the database, its -wal and its journal are opened
// read-only and never created, and no file is ever deleted. A read-only connection otherwise still
// creates a missing -wal file (when Apple Books removes it just before the open), and deletes
// the -wal file beside a zero-byte database.
struct ReadOnlyVfs {
    sqlite3_vfs vfs; // first, so SQLite's pointer to it is one to the whole
    sqlite3_vfs* base;

    static int open(sqlite3_vfs* self, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        sqlite3_vfs* base = reinterpret_cast<ReadOnlyVfs*>(self)->base;
        constexpr int persistent
            = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL;
        if (flags & persistent)
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        return base->xOpen(base, name, file, flags, outFlags);
    }
    // SQLite only deletes here to tidy up (the -wal beside an empty database), which is not ours
    // to do; it carries on as if the file were gone, so the user still hears what is wrong.
    static int skipDelete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }

    // Registered once, under its own name, for the process.
    static const char* over(const char* baseName, const char* name)
    {
        sqlite3_vfs* base = sqlite3_vfs_find(baseName);
        if (!base)
            base = sqlite3_vfs_find(nullptr); // the platform's default
        auto* wrapper = new ReadOnlyVfs { *base, base };
        wrapper->vfs.zName = name;
        wrapper->vfs.xOpen = open;
        wrapper->vfs.xDelete = skipDelete;
        sqlite3_vfs_register(&wrapper->vfs, 0);
        return name;
    }
};

#ifdef Q_OS_WIN
const char* readOnlyVfs(bool locking)
{
    static const char* const withLocks = ReadOnlyVfs::over("win32", "pagelark-read-only");
    static const char* const withoutLocks = ReadOnlyVfs::over("win32-none", "pagelark-read-only-unlocked");
    return locking ? withLocks : withoutLocks;
}
#else
const char* readOnlyVfs(bool locking)
{
    static const char* const withLocks = ReadOnlyVfs::over("unix", "pagelark-read-only");
    static const char* const withoutLocks = ReadOnlyVfs::over("unix-none", "pagelark-read-only-unlocked");
    return locking ? withLocks : withoutLocks;
}
#endif

// What tells one state of a file from another. (Not the inode change time: SQLite running as root
// hands the -wal file back to the database's owner each time it opens it, which moves it.)
struct FileState {
    bool exists = false;
    bool regular = false;
    qint64 size = 0;
    qint64 modified = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileState&) const = default;
};

FileState fileState(const QString& path)
{
    FileState state;
#ifdef Q_OS_UNIX
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
#ifdef Q_OS_DARWIN
    state.modified = nanoseconds(info.st_mtimespec);
#else
    state.modified = nanoseconds(info.st_mtim);
#endif
    state.exists = true;
    state.regular = S_ISREG(info.st_mode);
    state.size = info.st_size;
    state.inode = info.st_ino;
    state.device = info.st_dev;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return state;
    state.exists = true;
    state.regular = info.isFile();
    state.size = info.size();
    state.modified = info.lastModified().toMSecsSinceEpoch();
#endif
    return state;
}

QByteArray leadingBytes(const QString& path, qint64 count)
{
    QFile file(path);
    if (!openRegularFile(file))
        return {};
    return file.read(count);
}

// The database and its -wal file as they are on disk now. Headers are compared too: a WAL that
// restarts gets new salts, and a checkpoint may rewrite the database's first page.
struct DatabaseFiles {
    FileState database, wal;
    QByteArray header, walHeader;
    bool sidecarsRegular = true; // -shm and -journal, which SQLite opens by name too
    bool shmExists = false;

    static DatabaseFiles of(const QString& path)
    {
        DatabaseFiles files;
        files.database = fileState(path);
        files.wal = fileState(path + QLatin1String("-wal"));
        if (files.database.regular)
            files.header = leadingBytes(path, 100);
        if (files.wal.regular)
            files.walHeader = leadingBytes(path + QLatin1String("-wal"), 32);
        const FileState shm = fileState(path + QLatin1String("-shm"));
        const FileState journal = fileState(path + QLatin1String("-journal"));
        files.shmExists = shm.exists;
        files.sidecarsRegular = (!shm.exists || shm.regular) && (!journal.exists || journal.regular);
        return files;
    }

    bool openable() const { return database.regular && (!wal.exists || wal.regular) && sidecarsRegular; }

    // The header's read version is 2 for WAL mode.
    bool inWalMode() const
    {
        return header.size() >= 20 && header.startsWith(QByteArrayView("SQLite format 3\0", 16)) && header.at(19) == 2;
    }

    bool sameState(const DatabaseFiles& other) const
    {
        return database == other.database && wal == other.wal && header == other.header && walHeader == other.walHeader;
    }
};

enum class Access {
    locking, // SQLite's ordinary read-only locking
    heapIndex, // WAL read into a private index, no locks, no -shm
    immutable, // no WAL to read: the database file alone, no locks
};

const char* nameOf(Access access)
{
    switch (access) {
    case Access::locking:
        return "locking";
    case Access::heapIndex:
        return "private WAL index";
    case Access::immutable:
        return "immutable";
    }
    return "";
}

Access chooseAccess(const DatabaseFiles& files, bool sawWrites)
{
    if (!files.inWalMode())
        return Access::locking; // rollback journal (or no database at all): reading writes nothing
    if (sawWrites && files.wal.exists && files.shmExists)
        return Access::locking; // a writer is at work: share its index so its locks keep us consistent
    return files.wal.exists ? Access::heapIndex : Access::immutable;
}

std::unique_ptr<SqliteConnection> open(const QString& path, Access access)
{
    // A read uses its connection from one thread at a time, so SQLite need not lock it for every
    // column it hands out (a tenth of a large load's time).
    constexpr int readOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    switch (access) {
    case Access::locking:
        return std::make_unique<SqliteConnection>(path, readOnly, lockWaitMs, readOnlyVfs(true));
    case Access::heapIndex: {
        auto connection = std::make_unique<SqliteConnection>(path, readOnly, 0, readOnlyVfs(false));
        // Set before the first read, this keeps the WAL index in heap memory: SQLite never asks
        // for the -shm file.
        if (connection->isOpen())
            sqlite3_exec(connection->handle(), "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        return connection;
    }
    case Access::immutable:
        return std::make_unique<SqliteConnection>(
            QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"),
            readOnly | SQLITE_OPEN_URI, 0, readOnlyVfs(false));
    }
    return nullptr;
}

} // namespace

DatabaseError queryError(const SqliteConnection& connection, int result, DatabaseErrorKind cannotOpen)
{
    const int primary = result & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN)
        return cannotOpen;
    return DatabaseError(DatabaseError::queryFailed, connection.errorMessage());
}

std::optional<DatabaseError> readDatabase(const QString& path, DatabaseErrorKind cannotOpen, const DatabaseRead& read)
{
    bool sawWrites = false;
    for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
        const DatabaseFiles before = DatabaseFiles::of(path);
        if (!before.openable())
            return cannotOpen;
        const Access access = chooseAccess(before, sawWrites);
        qCDebug(lcReader) << "Opening" << path << "attempt" << attempt + 1 << "as" << nameOf(access);
        const std::unique_ptr<SqliteConnection> connection = open(path, access);
        if (!connection->isOpen())
            return cannotOpen;
        std::optional<DatabaseError> error = read(*connection);
        if (access == Access::locking || DatabaseFiles::of(path).sameState(before))
            return error;
        qCDebug(lcReader) << path << "changed while it was read; reading it again";
        sawWrites = true;
    }
    return DatabaseError(DatabaseError::queryFailed,
        QCoreApplication::translate("DatabaseSnapshot", "the database kept changing while it was read"));
}

} // namespace pagelark
