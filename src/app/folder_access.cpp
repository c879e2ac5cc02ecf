/*
 * Wraps a DataFolderAccess reference, which must outlive this object. A folder given for this run
 * counts as a grant, and only local folders are stored as bookmarks.
 */
#include "app/folder_access.h"

#include "library/data_folder_access.h"

#include <QFileInfo>

namespace pagelark {

FolderAccess::FolderAccess(DataFolderAccess& access, bool folderGivenForThisRun, QObject* parent)
    : QObject(parent)
    , m_access(access)
    , m_folderGivenForThisRun(folderGivenForThisRun)
{ }

bool FolderAccess::hasGrant() const
{
    return m_folderGivenForThisRun || m_access.hasGrant();
}

QUrl FolderAccess::startFolder() const
{
    const QString documents = m_access.defaultDocumentsFolder();
    return QUrl::fromLocalFile(QFileInfo(documents).isDir() ? documents : m_access.homeFolder());
}

void FolderAccess::saveGrant(const QUrl& folder)
{
    // A URL that is not a local file stores nothing.
    if (folder.isLocalFile())
        m_access.saveDataFolderBookmark(folder.toLocalFile());
}

} // namespace pagelark
