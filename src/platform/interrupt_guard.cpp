/*
 * Routes Ctrl-C into one atomic flag for the guard's lifetime. On Windows a console control
 * handler is added and later removed. Elsewhere the SIGINT handler is swapped in, and the saved
 * previous action is restored afterwards.
 */
#include "platform/interrupt_guard.h"

#include <QtGlobal>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

namespace pagelark {

namespace {

std::atomic<bool> interrupted { false };

#ifdef Q_OS_WIN
BOOL WINAPI onConsoleControl(DWORD type)
{
    // Returning FALSE passes other console events, such as closing the window, on to the next
    // handler.
    if (type != CTRL_C_EVENT)
        return FALSE;
    interrupted = true;
    return TRUE;
}
#else
struct sigaction previousAction { };

extern "C" void onInterrupt(int)
{
    interrupted = true;
}
#endif

} // namespace

InterruptGuard::InterruptGuard()
{
    // Clears a request left over from an earlier guard.
    interrupted = false;
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    struct sigaction action { };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousAction);
#endif
}

InterruptGuard::~InterruptGuard()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
#else
    sigaction(SIGINT, &previousAction, nullptr);
#endif
}

bool InterruptGuard::takeInterruptRequest()
{
    return interrupted.exchange(false);
}

} // namespace pagelark
