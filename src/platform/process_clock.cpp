/*
 * Measures process age on Linux as system uptime minus the start time that /proc/self/stat gives
 * in clock ticks since boot. Elsewhere, or when either file fails to open or parse, it gives none.
 */
#include "platform/process_clock.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace pagelark {

std::optional<qint64> millisecondsSinceProcessStart()
{
#ifdef Q_OS_LINUX
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray statLine = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> fields = statLine.mid(statLine.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    // Index 19 after the command name is the start-time field; for example, 500 ticks at 100 per
    // second with 12.5 s of uptime gives 7500 ms.
    const double startTicks = fields[19].toDouble();
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    return qint64((upSeconds - startTicks / ticksPerSecond) * 1000.0);
#else
    return std::nullopt;
#endif
}

} // namespace pagelark
