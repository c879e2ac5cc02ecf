#include "support/apple_books_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace pagelark::test {

QMap<QString, QByteArray> snapshotFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // SQLite's shared-memory index is scratch space every reader updates, and a reader of a
        // WAL database creates an empty log when there is none: neither holds stored data.
        if (path.endsWith(QLatin1String("-shm"))
            || (path.endsWith(QLatin1String("-wal")) && QFileInfo(path).size() == 0))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(path, file.readAll());
    }
    return files;
}

} // namespace pagelark::test
