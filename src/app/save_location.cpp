/*
 * Stores and restores the folder that save dialogs open in, through one preferences key.
 */
#include "app/save_location.h"

#include "app/file_manager.h"
#include "platform/user_defaults.h"

#include <QFileInfo>

namespace pagelark {

const QString SaveLocation::key = QStringLiteral("lastSaveFolder");

SaveLocation::SaveLocation(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{ }

QUrl SaveLocation::startFolder() const
{
    // A missing key, an empty stored string and a stored folder that no longer exists (or is now a
    // file) all fall through to the default folder.
    const QString last = m_defaults.stringValue(key).value_or(QString());
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QUrl::fromLocalFile(last);
    return FileManager::defaultSaveFolder();
}

void SaveLocation::remember(const QString& filePath)
{
    const QUrl url(filePath);
    const QString path = url.isLocalFile() ? url.toLocalFile() : filePath;
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    // Only an existing folder is stored, so a path whose folder is gone leaves the previous value
    // in place.
    if (QFileInfo(folder).isDir())
        m_defaults.setValue(key, folder);
}

} // namespace pagelark
