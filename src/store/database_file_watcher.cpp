#include "store/database_file_watcher.h"

#include <QFileInfo>

namespace pagelark {

DatabaseFileWatcher::DatabaseFileWatcher(QObject* parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(2000);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        rearm(); // a file replaced meanwhile is watched again under its name
        // Reading the files sets off events too (the folder, the logs' times) without changing
        // a byte: only a new size or modification time counts as a change.
        QList<Stamp> now = stamps();
        if (now == m_stamps)
            return;
        m_stamps = std::move(now);
        emit changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DatabaseFileWatcher::noteChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DatabaseFileWatcher::noteChange);
}

void DatabaseFileWatcher::watch(const QStringList& databaseFiles)
{
    if (databaseFiles == m_databases)
        return;
    m_databases = databaseFiles;
    m_quiet.stop();
    m_stamps = stamps();
    rearm();
}

QList<DatabaseFileWatcher::Stamp> DatabaseFileWatcher::stamps() const
{
    QList<Stamp> all;
    for (const QString& database : m_databases) {
        for (const QString& file : { database, database + QStringLiteral("-wal") }) {
            const QFileInfo info(file);
            all.append({ info.exists() ? info.size() : -1, info.lastModified() });
        }
    }
    return all;
}

void DatabaseFileWatcher::noteChange()
{
    m_quiet.start(); // each change restarts the quiet period
}

void DatabaseFileWatcher::rearm()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    QStringList paths;
    for (const QString& database : std::as_const(m_databases)) {
        for (const QString& file : { database, database + QStringLiteral("-wal") }) {
            if (QFileInfo(file).isFile())
                paths << file;
        }
        const QString folder = QFileInfo(database).absolutePath();
        if (!paths.contains(folder) && QFileInfo(folder).isDir())
            paths << folder;
    }
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

} // namespace pagelark
