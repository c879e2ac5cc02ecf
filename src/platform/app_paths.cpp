/*
 * Resolves where Pagelark keeps its data and preferences files. The profile folder is read lazily,
 * once, from PAGELARK_PROFILE_DIR, under a mutex, unless setProfileFolder ran first. Every other
 * path derives from that folder when it is set, and otherwise from the platform's per-user
 * locations.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace pagelark::AppPaths {

namespace {

QMutex mutex;
QString overrideFolder;
// Once true, the environment variable is no longer read. setProfileFolder sets it too, so an
// explicit folder, even an empty one, wins over the variable for the rest of the process.
bool overrideRead = false;

QString configFolder()
{
    const QString profile = profileFolder();
    if (!profile.isEmpty())
        return profile + QStringLiteral("/preferences");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Pagelark");
}

} // namespace

void setProfileFolder(const QString& folder)
{
    QMutexLocker lock(&mutex);
    overrideFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    overrideRead = true;
}

QString profileFolder()
{
    QMutexLocker lock(&mutex);
    if (!overrideRead) {
        const QString fromEnvironment = qEnvironmentVariable("PAGELARK_PROFILE_DIR");
        overrideFolder = fromEnvironment.isEmpty() ? QString() : QDir(fromEnvironment).absolutePath();
        overrideRead = true;
    }
    return overrideFolder;
}

QString dataFolder()
{
    const QString profile = profileFolder();
    if (!profile.isEmpty())
        return profile + QStringLiteral("/data");
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data location reported, the home folder stands in, so the backup and cache
    // still get a path.
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/Pagelark");
}

QString backupFile()
{
    return dataFolder() + QStringLiteral("/PagelarkBackup.json");
}

QString metadataCacheFile()
{
    return dataFolder() + QStringLiteral("/MetadataCache.json");
}

QString currentDomain()
{
    return QStringLiteral("com.pagelark.Pagelark");
}

QString preferencesDomainFile(const QString& domain)
{
    return configFolder() + QLatin1Char('/') + domain + QStringLiteral(".json");
}

QString userDefaultsFile()
{
    return preferencesDomainFile(currentDomain());
}

} // namespace pagelark::AppPaths
