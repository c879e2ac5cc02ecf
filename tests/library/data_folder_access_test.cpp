/*
 * Tests DataFolderAccess, which decides the folder the Apple Books databases are read from. A
 * saved grant is stored in user defaults under BooksDataFolderBookmark as the folder path in
 * UTF-8. A folder set for this run overrides the grant without being stored. Resolving fails, with
 * a message on stdout, when the stored folder is gone. Each test runs in a temporary profile, with
 * the folders "first" and "second" under a temporary root and root/home as the home folder.
 */
#include "library/data_folder_access.h"
#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

class DataFolderAccessTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so profile and root exist before defaults and
    // access use them. Passing root/home to access fixes the default Documents path checked below.
    DataFolderAccessTest()
        : defaults(AppPaths::userDefaultsFile())
        , access(defaults, root.filePath(QStringLiteral("home")))
    {
        QDir().mkpath(folder(QStringLiteral("first")));
        QDir().mkpath(folder(QStringLiteral("second")));
    }

    QString folder(const QString& name) const { return root.filePath(name); }

    TempProfile profile;
    QTemporaryDir root;
    UserDefaults defaults;
    DataFolderAccess access;
};

} // namespace

TEST_F(DataFolderAccessTest, storesTheGrantAsTheFolderPath)
{
    // With no grant, resolving gives nullopt, not the default Documents folder.
    EXPECT_FALSE(access.hasGrant());
    EXPECT_EQ(access.resolveDataFolder(), std::nullopt);
    EXPECT_EQ(access.defaultDocumentsFolder(),
        folder(QStringLiteral("home/Library/Containers/com.apple.iBooksX/Data/Documents")));

    access.saveDataFolderBookmark(folder(QStringLiteral("first")));
    EXPECT_TRUE(access.hasGrant());
    // The stored value is the folder path as raw UTF-8 bytes.
    EXPECT_EQ(defaults.dataValue(QStringLiteral("BooksDataFolderBookmark")), folder(QStringLiteral("first")).toUtf8());
    EXPECT_EQ(access.resolveDataFolder(), folder(QStringLiteral("first")));

    // A new grant replaces the cached folder; another instance reads the stored grant.
    access.saveDataFolderBookmark(folder(QStringLiteral("second")));
    EXPECT_EQ(access.resolveDataFolder(), folder(QStringLiteral("second")));
    // A fresh UserDefaults over the same file and a new DataFolderAccess see the latest grant, so
    // every save reaches the file.
    UserDefaults otherDefaults(AppPaths::userDefaultsFile());
    DataFolderAccess nextLaunch(otherDefaults);
    EXPECT_EQ(nextLaunch.resolveDataFolder(), folder(QStringLiteral("second")));
}

TEST_F(DataFolderAccessTest, grantThatNoLongerNamesAFolderFailsAndStaysStored)
{
    access.saveDataFolderBookmark(folder(QStringLiteral("first")));
    QDir(folder(QStringLiteral("first"))).removeRecursively();
    DataFolderAccess nextLaunch(defaults);

    // Failure messages go to stdout; rfind(prefix, 0) == 0 checks that the output starts with the
    // prefix.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nextLaunch.resolveDataFolder(), std::nullopt);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Failed to resolve bookmark: ", 0), 0u) << output;
    // A failed resolve leaves the stored grant in place.
    EXPECT_TRUE(nextLaunch.hasGrant());

    // Picking a folder that does not exist keeps the earlier grant.
    testing::internal::CaptureStdout();
    nextLaunch.saveDataFolderBookmark(folder(QStringLiteral("missing")));
    const std::string saveOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(saveOutput.rfind("Failed to save bookmark: ", 0), 0u) << saveOutput;
    // The failed save keeps the earlier grant stored, unchanged.
    EXPECT_EQ(defaults.dataValue(QStringLiteral("BooksDataFolderBookmark")), folder(QStringLiteral("first")).toUtf8());
}

TEST_F(DataFolderAccessTest, folderForThisRunWinsAndIsNeverStored)
{
    access.saveDataFolderBookmark(folder(QStringLiteral("first")));
    access.setFolderForThisRun(folder(QStringLiteral("second")));
    EXPECT_EQ(access.resolveDataFolder(), folder(QStringLiteral("second")));
    EXPECT_EQ(defaults.dataValue(QStringLiteral("BooksDataFolderBookmark")), folder(QStringLiteral("first")).toUtf8());
    // Clearing the run folder with nullopt falls back to the stored grant.
    access.setFolderForThisRun(std::nullopt);
    EXPECT_EQ(access.resolveDataFolder(), folder(QStringLiteral("first")));

    // A folder chosen later in the run replaces the one given for it.
    access.setFolderForThisRun(folder(QStringLiteral("second")));
    // Saving a grant during the run drops the run folder, so the folder just saved resolves.
    access.saveDataFolderBookmark(folder(QStringLiteral("first")));
    EXPECT_EQ(access.resolveDataFolder(), folder(QStringLiteral("first")));
}

TEST_F(DataFolderAccessTest, resolvesFromManyThreadsWhileTheGrantChanges)
{
    access.saveDataFolderBookmark(folder(QStringLiteral("first")));
    const QStringList allowed = { folder(QStringLiteral("first")), folder(QStringLiteral("second")) };
    std::atomic<int> unexpected = 0;
    // 2000 resolves run on the thread pool while this thread swaps the grant 50 times. Each
    // resolve must return one of the two folders, never nullopt or any other path.
    QFuture<void> readers = QtConcurrent::run([&] {
        // QList<int>(2000) is 2000 zeros; the values are ignored and only the count drives
        // blockingMap.
        QtConcurrent::blockingMap(QList<int>(2000), [&](int) {
            const std::optional<QString> resolved = access.resolveDataFolder();
            if (!resolved || !allowed.contains(*resolved))
                ++unexpected;
        });
    });
    for (int i = 0; i < 50; ++i)
        access.saveDataFolderBookmark(allowed[i % 2]);
    readers.waitForFinished();
    EXPECT_EQ(unexpected, 0);
}
