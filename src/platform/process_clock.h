#pragma once

#include <QtGlobal>

#include <optional>

namespace pagelark {

// Milliseconds since the operating system started this process, so that loading the libraries
// counts too; none where the system does not tell (only Linux does here).
std::optional<qint64> millisecondsSinceProcessStart();

} // namespace pagelark
