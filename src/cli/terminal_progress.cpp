/*
 * Draws a single-line progress bar on stderr, redrawn in place with a carriage return, and wipes
 * it when done.
 */
#include "cli/terminal_progress.h"

#include <QCoreApplication>

#include <cstdio>

namespace pagelark::cli {

void drawProgress(int completed, int total)
{
    constexpr int width = 30;
    // With a total of 0 the bar stays empty; for example, 3 of 10 fills 3 * 30 / 10 = 9 of the 30
    // slots.
    const int filled = total > 0 ? completed * width / total : 0;
    const QByteArray line = "\r[" + QByteArray(filled, '#') + QByteArray(width - filled, '.') + "] "
        + QCoreApplication::translate("pagelark-cli", "%1 of %n books", nullptr, total).arg(completed).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void clearProgress()
{
    // A carriage return followed by the erase-to-end-of-line escape sequence removes the bar.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

} // namespace pagelark::cli
