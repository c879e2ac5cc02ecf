#pragma once

#include "support/apple_books_fixture.h"

#include <QProcess>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace pagelark::test {

// Runs `body` in a forked copy of this process and returns its exit code, or nothing when it
// died of a signal or was still running after `timeoutMs` (it is then killed). A hang or crash
// thus fails one test instead of stopping the suite.
std::optional<int> exitCodeInChild(const std::function<int()>& body, int timeoutMs = 20000);

// For use inside `body`: when running as root, becomes the unprivileged user "nobody", for whom
// file modes count (root may write a folder of mode 0555). False when that failed.
bool dropRootPrivileges();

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
