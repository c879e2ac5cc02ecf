#include "cli/terminal_progress.h"

#include <cstdio>

namespace pagelark::cli {

void drawProgress(int completed, int total, const QByteArray& unit)
{
    constexpr int width = 30;
    const int filled = total > 0 ? completed * width / total : 0;
    const QByteArray line = "\r[" + QByteArray(filled, '#') + QByteArray(width - filled, '.') + "] "
        + QByteArray::number(completed) + " of " + QByteArray::number(total) + ' ' + unit;
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void clearProgress()
{
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

} // namespace pagelark::cli
