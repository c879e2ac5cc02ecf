#pragma once

#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "support/apple_books_fixture.h"
#include "support/temp_profile.h"

#include <QTemporaryDir>

namespace pagelark::test {

// A temporary profile and home, an Apple Books fixture in <root>/Documents, and the reader
// pointed at that folder for this run. Test fixtures derive from it and add what they need.
struct ReaderRig {
    ReaderRig() { access.setFolderForThisRun(documents()); }

    QString documents() const { return root.filePath(QStringLiteral("Documents")); }

    TempProfile profile; // first: the defaults below live in it
    QTemporaryDir root;
    UserDefaults defaults { AppPaths::userDefaultsFile() };
    DataFolderAccess access { defaults, root.filePath(QStringLiteral("home")) };
    AppleBooksReader reader { access };
    AppleBooksFixture fixture { documents() };
};

} // namespace pagelark::test
