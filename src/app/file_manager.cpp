/*
 * Static helpers turn save-dialog URLs into local paths and name the platform's file manager.
 * showItem asks the session bus's FileManager1 service to highlight a file. When that service is
 * neither running nor activatable, when the path does not exist, or when the asynchronous call
 * fails, the nearest existing folder is opened through QDesktopServices instead.
 */
#include "app/file_manager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace pagelark {

namespace {
const QString service = QStringLiteral("org.freedesktop.FileManager1");
}

FileManager::FileManager(QObject* parent)
    : QObject(parent)
{ }

QString FileManager::name()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Finder");
#else
    return tr("the file manager");
#endif
}

QString FileManager::showItemLabel()
{
#ifdef Q_OS_MACOS
    return tr("Reveal in Finder");
#else
    return tr("Show in File Manager");
#endif
}

QUrl FileManager::defaultSaveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Home is used when Documents is missing or is not a folder.
    return QUrl::fromLocalFile(QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

QUrl FileManager::fileInFolder(const QUrl& folder, const QString& name)
{
    // Joining as a local path keeps "?" and "#" literal: folder /docs with name "Why?.md" gives
    // /docs/Why?.md, percent-encoded in the URL.
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name));
}

QString FileManager::savePath(const QUrl& selected, const QString& suffix)
{
    QString path;
    // Any other scheme leaves the path empty, so the result is empty.
    if (selected.isLocalFile()) {
        path = selected.toLocalFile();
    } else if (selected.scheme().isEmpty()) {
        // Qt's own save dialog (6.4) hands a typed name back as a bare path, where "?" and "#"
        // were read as the start of a query and a fragment.
        path = selected.path(QUrl::FullyDecoded);
        // For example, "/docs/A?B#C" arrives as path "/docs/A", query "B" and fragment "C", and is
        // rebuilt as "/docs/A?B#C".
        if (selected.hasQuery())
            path += u'?' + selected.query(QUrl::FullyDecoded);
        if (selected.hasFragment())
            path += u'#' + selected.fragment(QUrl::FullyDecoded);
    }
    // Relative paths and names ending in a slash name no file, so the caller gets an empty string.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || path.endsWith(u'/'))
        return {};
    // With suffix "md", /docs/notes becomes /docs/notes.md, while /docs/notes.txt is kept as it
    // is.
    if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + suffix;
    return QDir::cleanPath(path);
}

bool FileManager::isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

QString FileManager::fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QUrl FileManager::folderOf(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

QString FileManager::fallbackFolder(const QString& path)
{
    QFileInfo info(path);
    QDir dir = info.isDir() ? QDir(info.absoluteFilePath()) : info.absoluteDir();
    // With only /a existing, /a/b/c.txt climbs to /a. The loop also stops when cdUp fails, so it
    // always ends.
    while (!dir.exists() && !dir.isRoot()) {
        if (!dir.cdUp())
            break;
    }
    return dir.absolutePath();
}

void FileManager::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(fallbackFolder(path)));
}

void FileManager::showItem(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The service counts as available when it is running or can be started on demand.
    const bool available = bus.isConnected() && bus.interface()
        && (bus.interface()->isServiceRegistered(service).value()
            || bus.interface()->activatableServiceNames().value().contains(service));
    if (!available || !QFileInfo::exists(absolute)) {
        openFolder(absolute);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList { QUrl::fromLocalFile(absolute).toString() } << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Only an error falls back to opening the folder; the watcher is deleted in both cases.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [absolute](QDBusPendingCallWatcher* w) {
        if (w->isError())
            openFolder(absolute);
        w->deleteLater();
    });
}

} // namespace pagelark
