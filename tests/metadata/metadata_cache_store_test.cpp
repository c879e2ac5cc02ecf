/*
 * Tests MetadataCacheStore, which keeps BookMetadata records under string keys in memory and saves
 * them as one JSON file in the background. Callers add entries with store and read them with
 * cachedMetadata and count. waitUntilIdle is called before a test reads the file or opens a second
 * store on it, so that the pending save has finished. The tests cover the compact file format,
 * reading on first use, setting aside an undecodable file, two stores that share one file,
 * retrying after a failed save, use from many threads, and the thread on which countChanged is
 * delivered.
 */
#include "metadata/metadata_cache_store.h"

#include "support/file_contents.h"
#include "support/temp_profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace pagelark;
using pagelark::test::readFile;
using pagelark::test::writeFile;

namespace {

// Records built here differ only in publisher, so two with the same publisher compare equal. The
// fixed UTC fetch time gives the serialized form that the compact-JSON test checks.
BookMetadata record(const QString& publisher)
{
    BookMetadata m;
    m.publisher = publisher;
    m.fetchDate = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    return m;
}

} // namespace

TEST(MetadataCacheStore, sharedStoreLivesInTheDataFolder)
{
    test::TempProfile profile;
    // TempProfile redirects the data folder, and the shared cache file is that folder plus
    // /MetadataCache.json.
    EXPECT_EQ(MetadataCacheStore::cacheURL(), profile.dataFolder() + QStringLiteral("/MetadataCache.json"));
}

TEST(MetadataCacheStore, storesWritesCompactJsonAndReadsItBack)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so the first save has to create both.
    const QString path = dir.filePath(QStringLiteral("nested/folder/MetadataCache.json"));
    {
        MetadataCacheStore store(path);
        EXPECT_EQ(store.count(), 0);
        EXPECT_FALSE(store.cachedMetadata(QStringLiteral("A")));
        store.store(record(QStringLiteral("First")), QStringLiteral("A"));
        // A lookup issued after a store sees it.
        EXPECT_EQ(store.cachedMetadata(QStringLiteral("A")), record(QStringLiteral("First")));
        // This replaces the record under A, so together with B the count is 2 and not 3.
        store.store(record(QStringLiteral("Second")), QStringLiteral("A"));
        // An empty BookMetadata still makes an entry. On disk it holds only the empty subjects and
        // sources arrays; every other field is left out.
        store.store(BookMetadata(), QStringLiteral("B"));
        EXPECT_EQ(store.count(), 2);
        // Lets the background save finish before the store is destroyed and the file is read.
        store.waitUntilIdle();
    }
    const QByteArray bytes = readFile(path);
    // No newline anywhere in the file shows it was written as compact JSON.
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(object.value(QStringLiteral("B")).toObject(),
        QJsonDocument::fromJson(R"({"subjects": [], "sources": []})").object());
    EXPECT_EQ(object.value(QStringLiteral("A")).toObject().value(QStringLiteral("fetchDate")).toString(),
        QStringLiteral("2025-03-01T09:30:00Z"));

    MetadataCacheStore reopened(path);
    EXPECT_EQ(reopened.count(), 2);
    // The reopened store sees the second record under A, so the replacement reached the file.
    EXPECT_EQ(reopened.cachedMetadata(QStringLiteral("A")), record(QStringLiteral("Second")));
}

TEST(MetadataCacheStore, theFileIsReadOnFirstUseNotWhenTheStoreIsBuilt)
{
    // The app builds the store before its first frame, which must not wait for a large cache.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MetadataCache.json"));
    {
        MetadataCacheStore writer(path);
        writer.store(record(QStringLiteral("P")), QStringLiteral("A"));
        writer.waitUntilIdle();
    }
    MetadataCacheStore store(path);
    // The store already exists when the file is removed. A count of zero therefore shows that
    // building the store did not read the file.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(store.count(), 0) << "read when built, before the file went away";
}

TEST(MetadataCacheStore, undecodableFileIsSetAsideBeforeTheFirstSave)
{
    // B lacks "sources", and the whole file is still expected to give a count of zero, so one bad
    // entry makes the valid A entry unreadable too. The last case fails only because its fetchDate
    // cannot be parsed.
    const QByteArray oneBadEntry = R"({"A": {"subjects": [], "sources": []}, "B": {"subjects": []}})";
    const QByteArray cases[]
        = { oneBadEntry, "not json", "[1, 2]", R"({"A": {"subjects": [], "sources": [], "fetchDate": "yesterday"}})" };
    for (const QByteArray& contents : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("MetadataCache.json"));
        ASSERT_TRUE(writeFile(path, contents));
        MetadataCacheStore store(path);
        EXPECT_EQ(store.count(), 0) << contents.constData();
        // Building the store and counting must not rewrite or move the bad file.
        EXPECT_EQ(readFile(path), contents) << "reading alone must not touch the file";

        // The first save moves the undecodable file aside under a MetadataCache.unreadable-*.json
        // name and then writes a new cache file.
        store.store(record(QStringLiteral("P")), QStringLiteral("C"));
        store.waitUntilIdle();
        const QStringList asideFiles
            = QDir(dir.path()).entryList({ QStringLiteral("MetadataCache.unreadable-*.json") }, QDir::Files);
        ASSERT_EQ(asideFiles.size(), 1) << contents.constData();
        EXPECT_EQ(readFile(dir.filePath(asideFiles.first())), contents);
        // The new file holds only C, so nothing from the set-aside file is carried over.
        EXPECT_EQ(QJsonDocument::fromJson(readFile(path)).object().keys(), QStringList { QStringLiteral("C") });

        // Only the file found at start is set aside, once.
        store.store(record(QStringLiteral("Q")), QStringLiteral("D"));
        store.waitUntilIdle();
        EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("MetadataCache.unreadable-*.json") }).size(), 1);
    }
}

TEST(MetadataCacheStore, twoStoresOnOneFileKeepEachOthersEntries)
{
    // The app and the command line each hold the cache in memory; neither save may drop the
    // other's entries.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MetadataCache.json"));
    MetadataCacheStore app(path);
    MetadataCacheStore cli(path);
    app.store(record(QStringLiteral("P")), QStringLiteral("A"));
    app.waitUntilIdle();
    // This save by the second store must keep A, which the first store wrote after the second was
    // built.
    cli.store(record(QStringLiteral("Q")), QStringLiteral("B"));
    cli.waitUntilIdle();
    // The first store sees B after the other store saved it, so a lookup picks up entries saved to
    // the file by someone else.
    EXPECT_EQ(app.cachedMetadata(QStringLiteral("B")), record(QStringLiteral("Q"))) << "what the other saved";
    app.store(record(QStringLiteral("R")), QStringLiteral("C"));
    app.waitUntilIdle();

    QStringList keys = QJsonDocument::fromJson(readFile(path)).object().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
    EXPECT_EQ(cli.count(), 3);
    // Hidden files are included in the search, so this also catches a lock file left behind with a
    // leading dot.
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("*.lock") }, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(MetadataCacheStore, failedSaveKeepsTheEntryInMemoryAndTriesAgainLater)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // A regular file where the cache's folder should be makes the save fail, because that folder
    // cannot be created.
    ASSERT_TRUE(writeFile(blocker, "a file where a folder should be"));
    MetadataCacheStore store(blocker + QStringLiteral("/MetadataCache.json"));

    testing::internal::CaptureStdout();
    store.store(record(QStringLiteral("P")), QStringLiteral("A"));
    store.waitUntilIdle();
    const std::string output = testing::internal::GetCapturedStdout();
    // rfind with start position 0 returns 0 only when the captured output begins with the message.
    EXPECT_EQ(output.rfind("Failed to save metadata cache: ", 0), 0u) << output;
    EXPECT_EQ(store.cachedMetadata(QStringLiteral("A")), record(QStringLiteral("P")));

    // Once the blocker is removed, the next save succeeds. A count of 2 on a fresh store shows
    // that A, whose save failed, was written together with B.
    ASSERT_TRUE(QFile::remove(blocker));
    store.store(record(QStringLiteral("Q")), QStringLiteral("B"));
    store.waitUntilIdle();
    EXPECT_EQ(MetadataCacheStore(store.filePath()).count(), 2);
}

TEST(MetadataCacheStore, manyThreadsStoreAndReadAtOnce)
{
    QTemporaryDir dir;
    MetadataCacheStore store(dir.filePath(QStringLiteral("MetadataCache.json")));
    std::vector<std::thread> threads;
    // Five threads store twenty keys each, named "t-i", which gives 100 distinct keys. Each thread
    // reads its own entry back right after storing it.
    for (int t = 0; t < 5; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 20; ++i) {
                const QString key = QStringLiteral("%1-%2").arg(t).arg(i);
                store.store(record(key), key);
                EXPECT_EQ(store.cachedMetadata(key), record(key));
                store.count();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(store.count(), 100);
    store.waitUntilIdle();
    // A fresh store on the same path counts all 100 entries, so the saves triggered from every
    // thread reached the file.
    EXPECT_EQ(MetadataCacheStore(store.filePath()).count(), 100);
}

TEST(MetadataCacheStore, countChangesAreAnnouncedOnTheStoresThread)
{
    QTemporaryDir dir;
    MetadataCacheStore store(dir.filePath(QStringLiteral("MetadataCache.json")));
    QThread* announcedOn = nullptr;
    int announcements = 0;
    QObject::connect(&store, &MetadataCacheStore::countChanged, [&] {
        announcedOn = QThread::currentThread();
        ++announcements;
    });
    std::thread([&store] {
        store.store(record(QStringLiteral("P")), QStringLiteral("A"));
        // Both stores run on a plain std::thread, yet the signal is expected on the test thread,
        // and only once, because the second store replaces A.
        store.store(record(QStringLiteral("Q")), QStringLiteral("A")); // a replacement changes no count
    }).join();
    store.waitUntilIdle();
    ASSERT_TRUE(test::waitFor([&] { return announcements == 1; }));
    EXPECT_EQ(announcedOn, QThread::currentThread());
    // Any announcement still queued would be delivered here; the count staying at 1 rules out a
    // late second signal.
    QCoreApplication::processEvents();
    EXPECT_EQ(announcements, 1);
}
