/*
 * Points AppPaths at a temporary folder while the object exists and passes an empty path when
 * destroyed.
 */
#include "support/temp_profile.h"

#include "platform/app_paths.h"

namespace pagelark::test {

TempProfile::TempProfile()
{
    AppPaths::setProfileFolder(m_dir.path());
}

TempProfile::~TempProfile()
{
    AppPaths::setProfileFolder(QString());
}

QString TempProfile::dataFolder() const
{
    return AppPaths::dataFolder();
}

} // namespace pagelark::test
