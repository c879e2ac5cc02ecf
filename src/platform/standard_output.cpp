/*
 * Writes diagnostic lines to stdout or, once switched, to stderr, under one mutex. The atomic
 * switch may be flipped from any thread, and each line is flushed before the lock is released.
 */
#include "platform/standard_output.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pagelark {

namespace {
std::atomic<bool> toStandardError { false };
}

void printLine(const QString& line)
{
    static std::mutex mutex;
    // Encoded before locking, so the mutex covers only the write.
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(mutex);
    FILE* stream = toStandardError ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void sendDiagnosticsToStandardError(bool enabled)
{
    toStandardError = enabled;
}

bool standardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

} // namespace pagelark
