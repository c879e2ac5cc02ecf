/*
 * Walks every file under a folder recursively, hidden and system entries included. It maps each
 * full path to its bytes, or to a fixed marker when openRegularFile refuses it. Sorted QMap keys
 * let two snapshots compare with ==.
 */
#include "support/apple_books_fixture.h"

#include "platform/regular_file.h"

#include <QDirIterator>
#include <QFile>

namespace pagelark::test {

QMap<QString, QByteArray> snapshotFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, openRegularFile(file) ? file.readAll() : QByteArray("(not a regular file)"));
    }
    return files;
}

} // namespace pagelark::test
