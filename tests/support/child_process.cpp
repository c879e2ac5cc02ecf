/*
 * Forks a child to run test code under a timeout, and lets that child give up root.
 */
#include "support/child_process.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <exception>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pagelark::test {

std::optional<int> exitCodeInChild(const std::function<int()>& body, int timeoutMs)
{
    // Flushes stdio first so output buffered before the fork is not written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Exit code when body throws a std::exception; _exit then skips the atexit handlers and
        // static destructors copied from the parent.
        int code = 125;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
        }
        std::fflush(nullptr);
        _exit(code);
    }
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // Polls every 5 ms without blocking; on timeout the child is killed and reaped before nothing
    // is returned.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (timer.elapsed() > timeoutMs) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::fprintf(stderr, "child still running after %d ms: killed\n", timeoutMs);
            return std::nullopt;
        }
        QThread::msleep(5);
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

bool dropRootPrivileges()
{
    if (geteuid() != 0)
        return true;
    constexpr uid_t nobody = 65534;
    // Groups and group go first, because once setuid drops root the process can no longer change
    // them.
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

} // namespace pagelark::test
