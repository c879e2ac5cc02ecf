#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace pagelark {

// Watches database files and their write-ahead logs, and says `changed` once a burst of writes
// has been quiet for `quietPeriod` (Apple Books saves in several steps). A log that appears or
// a file replaced by a rename is noticed through the folders, which are watched as well.
class DatabaseFileWatcher : public QObject {
    Q_OBJECT

public:
    explicit DatabaseFileWatcher(QObject* parent = nullptr);

    // The database files to follow; their "-wal" companions are followed with them. An empty
    // list stops watching.
    void watch(const QStringList& databaseFiles);
    QStringList watchedDatabases() const { return m_databases; }

    void setQuietPeriod(int milliseconds) { m_quiet.setInterval(milliseconds); }
    int quietPeriod() const { return m_quiet.interval(); }

signals:
    void changed();

private:
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    QList<Stamp> stamps() const;
    void noteChange();
    void rearm();

    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QStringList m_databases;
    QList<Stamp> m_stamps; // as last reported
};

} // namespace pagelark
