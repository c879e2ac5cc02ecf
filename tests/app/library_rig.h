/*
 * Builds the same set of shared objects the app wires together at startup, over a temporary
 * profile whose Documents folder holds an Apple Books fixture. A test adds books and annotations
 * to the fixture, then calls load, which writes the fixture, runs one library load and waits until
 * both the load and the backup it feeds are idle. Members are initialised in declaration order, so
 * the profile exists before any path is taken from it, and the reader and backup exist before the
 * database built over them.
 */
#pragma once

#include "support/apple_books_fixture.h"
#include "support/temp_profile.h"

#include "backup/backup_store.h"
#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "metadata/metadata_cache_store.h"
#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pagelark::test {

// The shared objects the composition root makes, over an Apple Books fixture in a temp profile.
struct LibraryRig {
    // Declared first so that every member below can take its paths from it.
    TempProfile profile;
    UserDefaults defaults { AppPaths::userDefaultsFile() };
    DataFolderAccess access { defaults, profile.filePath(QStringLiteral("home")) };
    AppleBooksReader reader { access };
    AppleBooksFixture fixture { profile.filePath(QStringLiteral("Documents")) };
    BackupStore backup;
    AppleBooksDatabase database { reader, backup };
    SettingsManager settings { defaults };
    CopiedAnnotationsStore copied { defaults };
    MetadataCacheStore cache { profile.filePath(QStringLiteral("MetadataCache.json")) };

    // An empty path puts the backup file inside the temporary profile; a non-empty one is used as
    // given.
    explicit LibraryRig(const QString& backupPath = {})
        : backup(backupPath.isEmpty() ? profile.filePath(QStringLiteral("data/PagelarkBackup.json")) : backupPath)
    {
        // Makes loads read the fixture's Documents folder.
        access.setFolderForThisRun(fixture.documentsFolder());
    }

    void addBook(const QString& assetId, const QString& title, const QList<qint64>& kinds)
    {
        fixture.addBook({ .assetId = assetId, .title = title, .author = QStringLiteral("Author of ") + title });
        addAnnotations(assetId, kinds);
    }
    // Each kind adds one annotation whose text, location, creation date and uuid are numbered from
    // 1 within this call, so calling it twice for one book repeats uuids. For example, kinds {2,
    // 2} on "A" give uuids "A-1" and "A-2" at locations /6/2 and /6/4.
    void addAnnotations(const QString& assetId, const QList<qint64>& kinds)
    {
        int n = 0;
        for (qint64 kind : kinds) {
            ++n;
            fixture.addAnnotation({ .assetId = assetId,
                .selectedText = QStringLiteral("Passage %1 of %2").arg(n).arg(assetId),
                .type = kind,
                .location = QStringLiteral("epubcfi(/6/%1!/4/2,/1:0,/1:20)").arg(2 * n),
                .creationDate = 700000000.0 + n,
                .style = 3,
                .uuid = QStringLiteral("%1-%2").arg(assetId).arg(n) });
        }
    }

    void load(bool includeOrphans = false)
    {
        ASSERT_TRUE(fixture.write());
        // The spy is made before the load starts, so neither change of isLoading can be missed.
        QSignalSpy changed(&database, &AppleBooksDatabase::isLoadingChanged);
        database.loadLibrary(includeOrphans);
        // Two changes mean loading went on and then off; checking isLoading as well makes sure the
        // second change was the end.
        ASSERT_TRUE(waitFor([&] { return changed.count() >= 2 && !database.isLoading(); }));
        // The database was built over the backup, so waiting here lets a test read the backup
        // right after load returns.
        backup.waitUntilIdle();
    }
};

} // namespace pagelark::test
