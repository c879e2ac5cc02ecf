#pragma once

#include <functional>
#include <optional>

namespace pagelark::test {

// Runs `body` in a forked copy of this process and returns its exit code, or nothing when it
// died of a signal or was still running after `timeoutMs` (it is then killed). A hang or crash
// thus fails one test instead of stopping the suite.
std::optional<int> exitCodeInChild(const std::function<int()>& body, int timeoutMs = 20000);

// For use inside `body`: when running as root, becomes the unprivileged user "nobody", for whom
// file modes count (root may write a folder of mode 0555). False when that failed.
bool dropRootPrivileges();

} // namespace pagelark::test
