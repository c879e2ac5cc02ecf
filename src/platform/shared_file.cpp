#include "platform/shared_file.h"

#include "platform/file_save.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagelark {

namespace {

// Another process's change takes well under a second; a lock held for this long belongs to a
// process that hangs, and saving anyway could drop what it added.
constexpr int lockTimeoutMs = 30000;

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

SharedFile::SharedFile(QString path)
    : m_path(std::move(path))
{ }

SharedFile::Stamp SharedFile::stampOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The inode changes with every atomic replace; the times catch a rewrite in place.
    return { true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanoseconds(info.st_mtim),
        nanoseconds(info.st_ctim) };
}

SharedFile::Contents SharedFile::readIfChanged()
{
    QByteArray bytes;
    Contents contents = readIfChanged([&](const ChunkSource& source) {
        for (QByteArrayView piece = source(); !piece.isEmpty(); piece = source())
            bytes.append(piece);
    });
    if (contents.status == Contents::read)
        contents.bytes = std::move(bytes);
    return contents;
}

SharedFile::Contents SharedFile::readIfChanged(const std::function<void(const ChunkSource&)>& consume)
{
    const Stamp current = stampOf(m_path);
    if (m_seen && *m_seen == current)
        return {};
    m_seen = current;
    if (!current.exists)
        return { Contents::missing, {}, {} };

    // Non-blocking, so a FIFO put in the file's place cannot hang the open.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return { Contents::unreadable, {}, qt_error_string(errno) };
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return { Contents::unreadable, {}, QCoreApplication::translate("SharedFile", "It is not a regular file.") };
    }
    // The version actually opened: a replacement after this point is seen next time.
    m_seen = Stamp { true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanoseconds(info.st_mtim),
        nanoseconds(info.st_ctim) };

    // Pieces of a fixed size: a large file is never held whole unless `consume` keeps it.
    QByteArray piece(qsizetype(qMin<qint64>(qMax<qint64>(info.st_size, 1), 1 << 18)), Qt::Uninitialized);
    QString reason;
    consume([&]() -> QByteArrayView {
        if (!reason.isEmpty())
            return {};
        for (;;) {
            const ssize_t n = ::read(fd, piece.data(), size_t(piece.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = qt_error_string(errno);
                return {};
            }
            return QByteArrayView(piece.constData(), qsizetype(n));
        }
    });
    ::close(fd);
    if (!reason.isEmpty())
        return { Contents::unreadable, {}, reason };
    return { Contents::read, {}, {} };
}

QString SharedFile::whileLocked(const std::function<QString()>& change)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QCoreApplication::translate("SharedFile", "Cannot create the folder %1.")
            .arg(QDir::toNativeSeparators(folder));
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // Only a lock whose process has gone is stale, however long a large save takes.
    lock.setStaleLockTime(0);
    errno = 0;
    if (!lock.tryLock(lockTimeoutMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            return QCoreApplication::translate(
                "SharedFile", "Another Pagelark process has kept %1 locked for %2 seconds.")
                .arg(QDir::toNativeSeparators(m_path))
                .arg(lockTimeoutMs / 1000);
        // QLockFile keeps the system's reason to itself; the failed call left it in errno (a full
        // disk fails the lock file's few bytes first).
        const int reason = errno;
        const QString cannot = QCoreApplication::translate("SharedFile", "Cannot create the lock file beside %1")
                                   .arg(QDir::toNativeSeparators(m_path));
        return reason != 0 ? cannot + QStringLiteral(": ") + qt_error_string(reason) + QLatin1Char('.')
                           : cannot + QLatin1Char('.');
    }
    return change();
}

QString SharedFile::write(QByteArrayView bytes)
{
    const QString error = saveFile(m_path, bytes, SaveTarget::ownFile);
    if (error.isEmpty())
        m_seen = stampOf(m_path);
    return error;
}

QString SharedFile::write(const std::function<bool(const ChunkSink&)>& produce)
{
    const QString error = saveFileInPieces(m_path, produce);
    if (error.isEmpty())
        m_seen = stampOf(m_path);
    return error;
}

QString SharedFile::unreadableFileName(const QString& filePath, const QDateTime& now)
{
    const QFileInfo info(filePath);
    return info.completeBaseName() + QStringLiteral(".unreadable-")
        + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + QLatin1Char('.') + info.suffix();
}

QString SharedFile::setAside(const QString& what, QString* movedTo)
{
    if (movedTo)
        movedTo->clear();
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return {}; // removed meanwhile: nothing left to keep
    const QString base
        = info.absolutePath() + QLatin1Char('/') + unreadableFileName(m_path, QDateTime::currentDateTimeUtc());
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base.chopped(info.suffix().size() + 1) + QStringLiteral("-%1.").arg(n) + info.suffix();
    // A rename keeps whatever is there (a folder, a FIFO) and never copies or truncates anything.
    if (!QDir().rename(m_path, target))
        return QCoreApplication::translate(
            "SharedFile", "The unreadable file %1 could not be moved aside, so it was left as it is.")
            .arg(QDir::toNativeSeparators(m_path));
    m_seen = stampOf(m_path);
    printLine(QCoreApplication::translate("SharedFile", "The unreadable %1 was kept as %2.")
                  .arg(what, QDir::toNativeSeparators(target)));
    if (movedTo)
        *movedTo = target;
    return {};
}

} // namespace pagelark
