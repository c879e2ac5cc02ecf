#pragma once

#include "platform/file_save.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace pagelark {

// Hands the next piece of a file being read; an empty view once it has all been read (or the
// read failed).
using ChunkSource = std::function<QByteArrayView()>;

// One of Pagelark's own files that several processes (the app, the command line) read and rewrite
// whole: the backup, the metadata cache, the preferences. Every change is a read-modify-write
// under a lock file beside it, against the file as it is on disk at that moment: `readIfChanged`
// tells whether another process replaced it since this object last read or wrote it. Not
// thread-safe: its owner serialises the calls.
class SharedFile {
public:
    explicit SharedFile(QString path);

    const QString& path() const { return m_path; }

    struct Contents {
        enum Status { unchanged, missing, read, unreadable };
        Status status = unchanged;
        QByteArray bytes; // when read
        QString problem; // when unreadable
    };
    // Reads the file unless it is the version this object last read or wrote. Only a regular file
    // is opened.
    Contents readIfChanged();
    // The same, the file handed to `consume` piece by piece rather than read whole (`bytes` stays
    // empty). A read that fails part way makes it unreadable, whatever `consume` made of it.
    Contents readIfChanged(const std::function<void(const ChunkSource&)>& consume);

    // Runs `change` holding the lock file (waiting for another process's change to finish first)
    // and returns what `change` returns: the reason it failed, or an empty string. Fails without
    // running `change` when the lock cannot be had.
    QString whileLocked(const std::function<QString()>& change);

    // Replaces the file atomically (see saveFile) and remembers the version written.
    QString write(QByteArrayView bytes);
    // The same, the file written piece by piece (see saveFileInPieces).
    QString write(const std::function<bool(const ChunkSink&)>& produce);

    // Moves an unreadable file out of the way, never copying or truncating it, so the next write
    // cannot overwrite it: <name>.unreadable-<UTC time>.<suffix> beside it, and prints "The
    // unreadable <what> was kept as …". Returns the reason it stayed, or an empty string;
    // `movedTo` receives the new path (empty when nothing was there).
    QString setAside(const QString& what, QString* movedTo = nullptr);

    // The name an unreadable file is moved to.
    static QString unreadableFileName(const QString& filePath, const QDateTime& now);

    // Which version of a file is on disk, without reading it.
    struct Stamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);
    // The version this object last read or wrote, if any.
    std::optional<Stamp> lastSeen() const { return m_seen; }
    // For an owner that kept nothing of what it read or wrote: the next readIfChanged reads the file
    // whatever version it is.
    void forget() { m_seen.reset(); }

private:
    QString m_path;
    std::optional<Stamp> m_seen;
};

} // namespace pagelark
