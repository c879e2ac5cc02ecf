#pragma once

#include "support/apple_books_fixture.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace pagelark::test {

// Caps the size of every file the child writes. SIGXFSZ is ignored, so a write past the cap fails
// with EFBIG ("File too large") the way a full disk fails a write: a short write without root.
inline void limitFileSize(QProcess& process, rlim_t bytes)
{
    process.setChildProcessModifier([bytes] {
        const rlimit limit { bytes, bytes };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
    });
}

// Reading a database in WAL mode makes SQLite create a 32 KB shared-memory file; a load under a
// small file size limit needs the databases in rollback mode.
inline bool leaveWriteAheadLogMode(const AppleBooksFixture& fixture)
{
    return executeSql(fixture.libraryPath(), QStringLiteral("PRAGMA journal_mode=DELETE"))
        && executeSql(fixture.annotationsPath(), QStringLiteral("PRAGMA journal_mode=DELETE"));
}

} // namespace pagelark::test
