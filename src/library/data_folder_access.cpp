/*
 * Finds and remembers the folder holding the Apple Books databases. resolveDataFolder prefers a
 * folder set for this run, then a cached folder, then the value stored in the user defaults, which
 * it checks and caches. saveDataFolderBookmark stores a new folder and clears both the cache and
 * the override. releaseDataFolderAccess clears only the cache, so the next resolve reads the
 * defaults again. One mutex guards the cache and the override across threads.
 */
#include "library/data_folder_access.h"

#include "platform/standard_output.h"
#include "platform/user_defaults.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace pagelark {

namespace {

// The stand-in for resolving a bookmark: the data is a path that must still name a folder.
std::optional<QString> folderFromBookmark(const QByteArray& data, QString* error)
{
    // The bytes are decoded as UTF-8, matching saveDataFolderBookmark, which stores the absolute
    // path as UTF-8.
    const QString path = QString::fromUtf8(data);
    if (path.isEmpty()) {
        *error = QCoreApplication::translate("DataFolderAccess", "The bookmark data is empty.");
        return std::nullopt;
    }
    const QFileInfo info(path);
    // A path that names a file rather than a folder fails with the same "does not exist" message.
    if (!info.isDir()) {
        *error = QCoreApplication::translate("DataFolderAccess", "The folder \"%1\" does not exist.").arg(path);
        return std::nullopt;
    }
    return info.absoluteFilePath();
}

} // namespace

DataFolderAccess::DataFolderAccess(UserDefaults& defaults, QString homeFolder)
    : m_defaults(defaults)
    , m_homeFolder(std::move(homeFolder))
{ }

std::optional<QString> DataFolderAccess::resolveDataFolder()
{
    QMutexLocker lock(&m_mutex);
    // The override is returned as given, without checking that it still names a folder.
    if (m_folderForThisRun)
        return m_folderForThisRun;
    if (m_cachedFolder)
        return m_cachedFolder;

    const std::optional<QByteArray> data = m_defaults.dataValue(bookmarkKey);
    // With nothing stored there is no grant, so this returns none without printing anything.
    if (!data)
        return std::nullopt;
    QString error;
    std::optional<QString> folder = folderFromBookmark(*data, &error);
    // Nothing is cached on failure, so every later call reads the defaults again and prints the
    // error again.
    if (!folder) {
        printLine(QCoreApplication::translate("DataFolderAccess", "Failed to resolve bookmark: %1").arg(error));
        return std::nullopt;
    }
    m_cachedFolder = folder;
    return folder;
}

void DataFolderAccess::saveDataFolderBookmark(const QString& folder)
{
    // Held across both steps, so a load resolving meanwhile cannot cache the old folder again.
    QMutexLocker lock(&m_mutex);
    // The cache is cleared even when the save fails, so the next resolve reads the old stored
    // value again.
    m_cachedFolder.reset();
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) {
        printLine(QCoreApplication::translate(
            "DataFolderAccess", "Failed to save bookmark: The folder \"%1\" does not exist.")
                      .arg(folder));
        return;
    }
    // A folder chosen now replaces one given on the command line for this run.
    m_folderForThisRun.reset();
    m_defaults.setData(bookmarkKey, info.absoluteFilePath().toUtf8());
}

void DataFolderAccess::releaseDataFolderAccess()
{
    QMutexLocker lock(&m_mutex);
    m_cachedFolder.reset();
}

bool DataFolderAccess::hasGrant() const
{
    // This skips the mutex and only checks that a value is stored, so it can return true while
    // resolveDataFolder returns none.
    return m_defaults.dataValue(bookmarkKey).has_value();
}

QString DataFolderAccess::defaultDocumentsFolder() const
{
    return QDir(m_homeFolder).filePath(QStringLiteral("Library/Containers/com.apple.iBooksX/Data/Documents"));
}

void DataFolderAccess::setFolderForThisRun(std::optional<QString> folder)
{
    QMutexLocker lock(&m_mutex);
    // A relative path is made absolute against the current directory at this point; passing none
    // clears the override.
    if (folder)
        folder = QFileInfo(*folder).absoluteFilePath();
    m_folderForThisRun = std::move(folder);
}

} // namespace pagelark
