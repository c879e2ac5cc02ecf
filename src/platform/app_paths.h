#pragma once

#include <QString>

namespace pagelark {

// Where Pagelark keeps its own files. Normally the per-user locations of the platform; a
// profile folder (the `PAGELARK_PROFILE_DIR` environment variable, or `setProfileFolder`) puts
// everything in one place instead: the sample mode and the tests use that to stay away from the
// user's real data.
namespace AppPaths {

// Holds PagelarkBackup.json and MetadataCache.json ("Application Support/Pagelark").
QString dataFolder();
QString backupFile();
QString metadataCacheFile();

// The file behind the standard user defaults.
QString userDefaultsFile();

// The file of another preferences domain (a bundle identifier), e.g. a legacy one.
QString preferencesDomainFile(const QString& domain);

// The identifier of the current preferences domain.
QString currentDomain();

// Overrides the profile folder for this process; an empty string returns to the default.
void setProfileFolder(const QString& folder);
QString profileFolder();

} // namespace AppPaths
} // namespace pagelark
