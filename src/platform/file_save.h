#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace pagelark {

enum class SaveTarget {
    // One of Pagelark's own files: always replaced whole, atomically.
    ownFile,
    // A destination the user chose (an export, a copy of the backup). A FIFO, a device or one of
    // the process's own descriptors (/dev/stdout) is written in place; Pagelark's own files and
    // SQLite databases are refused.
    userChosen,
};

// Writes `bytes` to `path`. A regular file is replaced only once every byte is known to be in the
// new file (written, flushed, synced, its size checked); otherwise the old file stays as it was.
// Returns the reason for a failure in the system's words ("No space left on device"), or an empty
// string on success.
QString saveFile(const QString& path, QByteArrayView bytes, SaveTarget target);

// Receives one piece of a file being written; false once writing has failed (later pieces are
// then dropped).
using ChunkSink = std::function<bool(QByteArrayView)>;

// The same as saveFile for one of Pagelark's own files, written piece by piece as `produce` hands
// the pieces to the sink, so a large file never has to be held whole in memory. When `produce`
// returns false what it wrote is thrown away and the old file stays as it was.
QString saveFileInPieces(const QString& path, const std::function<bool(const ChunkSink&)>& produce);

// Why a user-chosen destination must not be written (one of Pagelark's own files, or an SQLite
// database with its -wal/-shm/-journal companions); empty when it may be.
QString refusedDestinationReason(const QString& path);

} // namespace pagelark
