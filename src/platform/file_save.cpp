#include "platform/file_save.h"

#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pagelark {

namespace {

QString systemReason(int error)
{
    return qt_error_string(error);
}

// /dev/stdout and friends lead into /proc/<pid>/fd or /dev/fd: whatever they name (even a regular
// file the shell opened) is written where the descriptor points, never replaced.
bool isDescriptorPath(const QString& path)
{
    QString hop = QFileInfo(path).absoluteFilePath();
    for (int links = 0; links < 40; ++links) {
        if (hop.startsWith(QLatin1String("/proc/")) || hop.startsWith(QLatin1String("/dev/fd/")))
            return true;
        const QFileInfo info(hop);
        if (!info.isSymLink())
            return false;
        hop = info.symLinkTarget();
    }
    return false;
}

// A stream or device: written at its end, in place.
QString writeInPlace(const QString& path, QByteArrayView bytes)
{
    // A reader that goes away must fail the write (EPIPE), not end the process.
    static std::once_flag ignorePipeSignal;
    std::call_once(ignorePipeSignal, [] { std::signal(SIGPIPE, SIG_IGN); });

    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    QString reason;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            reason = systemReason(written < 0 ? errno : EIO);
            break;
        }
        data += written;
        left -= written;
    }
    if (::close(fd) != 0 && reason.isEmpty() && errno != EINTR)
        reason = systemReason(errno);
    return reason;
}

QString failureOf(const QFileDevice& file, int error)
{
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty())
        return file.errorString();
    return systemReason(error ? error : EIO);
}

QString replaceAtomically(const QString& path, const std::function<bool(const ChunkSink&)>& produce)
{
    QSaveFile file(path);
    // Unbuffered: a write that fails must fail here. Qt 6.4's commit() ignores a failed flush of
    // buffered data and would put a truncated file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failureOf(file, errno);
    QString reason;
    qint64 total = 0;
    const bool complete = produce([&](QByteArrayView piece) {
        if (!reason.isEmpty())
            return false;
        const char* data = piece.data();
        qsizetype left = piece.size();
        while (left > 0) {
            // A short write (file size limit, a disk filling up) comes back as a smaller count; the
            // next write then fails with the reason.
            const qint64 written = file.write(data, left);
            if (written <= 0) {
                reason = failureOf(file, errno);
                return false;
            }
            data += written;
            left -= written;
            total += written;
        }
        return true;
    });
    if (!reason.isEmpty()) {
        file.cancelWriting();
        return reason;
    }
    if (!complete) {
        file.cancelWriting();
        return QCoreApplication::translate("FileSave", "The new contents were abandoned.");
    }
    // Some file systems only report a full disk when the data is synced.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        reason = systemReason(errno);
        file.cancelWriting();
        return reason;
    }
    struct stat written { };
    if (::fstat(file.handle(), &written) != 0 || written.st_size != total) {
        file.cancelWriting();
        return QCoreApplication::translate("FileSave", "Only part of the data reached the file.");
    }
    if (!file.commit())
        return failureOf(file, errno);
    return {};
}

QString replaceAtomically(const QString& path, QByteArrayView bytes)
{
    return replaceAtomically(path, [bytes](const ChunkSink& sink) { return sink(bytes); });
}

// The file itself when it exists (so links and other names of it count), else where it would be.
QString identity(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return QStringLiteral("inode:%1:%2").arg(info.st_dev).arg(info.st_ino);
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
}

bool isSqliteDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArrayView("SQLite format 3\0", 16);
}

} // namespace

QString saveFile(const QString& path, QByteArrayView bytes, SaveTarget target)
{
    if (target == SaveTarget::userChosen) {
        const QString refused = refusedDestinationReason(path);
        if (!refused.isEmpty())
            return refused;
        const QFileInfo info(path);
        if (info.isDir())
            return QCoreApplication::translate("FileSave", "That is a folder.");
        if (info.exists() && (!info.isFile() || isDescriptorPath(path)))
            return writeInPlace(path, bytes);
    }
    return replaceAtomically(path, bytes);
}

QString saveFileInPieces(const QString& path, const std::function<bool(const ChunkSink&)>& produce)
{
    return replaceAtomically(path, produce);
}

QString refusedDestinationReason(const QString& path)
{
    const QString target = identity(path);
    const std::pair<QString, const char*> ownFiles[] = {
        { AppPaths::backupFile(), "That is Pagelark's own backup file." },
        { AppPaths::metadataCacheFile(), "That is Pagelark's own metadata cache." },
        { AppPaths::userDefaultsFile(), "That is Pagelark's own preferences file." },
    };
    for (const auto& [file, reason] : ownFiles) {
        if (identity(file) == target)
            return QString::fromUtf8(reason);
    }
    if (isSqliteDatabase(path))
        return QCoreApplication::translate("FileSave", "That is an SQLite database; Pagelark never writes over one.");
    for (const QLatin1String companion : { QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal") }) {
        if (path.endsWith(companion) && isSqliteDatabase(path.chopped(companion.size())))
            return QCoreApplication::translate(
                "FileSave", "That belongs to the SQLite database %1; Pagelark never writes over one.")
                .arg(QDir::toNativeSeparators(path.chopped(companion.size())));
    }
    return {};
}

} // namespace pagelark
