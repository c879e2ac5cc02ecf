#pragma once

#include <QFile>
#include <QString>

namespace pagelark {

// True when `path` is a regular file, or a symbolic link that resolves to one. Anything else
// (a FIFO, a device, a socket, a folder) is never opened: a FIFO blocks its reader until a writer
// comes, which would hang a load forever.
bool isRegularFile(const QString& path);

// Opens `file` (named by its file name) read-only when it is a regular file, without ever
// blocking on a FIFO; false for anything else or when it cannot be opened.
bool openRegularFile(QFile& file);

} // namespace pagelark
