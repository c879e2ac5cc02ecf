#pragma once

namespace pagelark {

// While an InterruptGuard lives, Ctrl-C (SIGINT; the console's Ctrl+C on Windows) no longer ends
// the process: it only raises a flag that long work polls with takeInterruptRequest() and stops
// cleanly. The previous handling comes back when the guard ends.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once after each Ctrl-C.
    static bool takeInterruptRequest();
};

} // namespace pagelark
