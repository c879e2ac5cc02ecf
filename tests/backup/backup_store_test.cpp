#include "backup/backup_store.h"
#include "backup_test_support.h"
#include "platform/app_paths.h"
#include "support/file_contents.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace pagelark;
using namespace pagelark::test;

namespace {

QStringList unreadableFiles(const QString& folder)
{
    return QDir(folder).entryList(
        { QStringLiteral("PagelarkBackup.unreadable-*.json") }, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

BackupFile decodedFile(const QString& path)
{
    auto decoded = decodeBackupFile(readFile(path));
    EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error().toStdString());
    return decoded.ok() ? decoded.value() : BackupFile();
}

} // namespace

TEST(BackupStore, firstMergeCreatesTheFolderAndFileAndPublishesStatus)
{
    TempProfile profile;
    EXPECT_EQ(BackupStore::defaultFilePath(), profile.dataFolder() + "/PagelarkBackup.json");
    const QString path = profile.filePath("deep/er/PagelarkBackup.json");
    BackupStore store(path);
    EXPECT_EQ(store.bookCount(), 0);
    EXPECT_EQ(store.annotationCount(), 0);
    EXPECT_FALSE(store.lastBackupDate().isValid());
    EXPECT_TRUE(store.loadBooks().isEmpty());

    QSignalSpy counts(&store, &BackupStore::annotationCountChanged);
    store.merge({ backupBook("A", "One", 2), backupBook("B", "Two", 3), backupBook("C", "Empty", 0) });
    ASSERT_TRUE(waitFor([&] { return counts.count() == 1; }));
    EXPECT_EQ(store.bookCount(), 2);
    EXPECT_EQ(store.annotationCount(), 5);
    EXPECT_TRUE(store.lastSaveError().isEmpty());
    const BackupFile file = decodedFile(path);
    EXPECT_EQ(file.version, 1);
    EXPECT_EQ(file.lastUpdated, store.lastBackupDate());
    EXPECT_LE(qAbs(store.lastBackupDate().secsTo(QDateTime::currentDateTimeUtc())), 5);

    BackupStore reopened(path);
    EXPECT_EQ(reopened.bookCount(), 0) << "published once decoded, off the caller's thread";
    reopened.waitUntilIdle();
    EXPECT_EQ(reopened.bookCount(), 2);
    EXPECT_EQ(reopened.annotationCount(), 5);
    EXPECT_EQ(reopened.lastBackupDate(), store.lastBackupDate());
    EXPECT_TRUE(unreadableFiles(profile.filePath("deep/er")).isEmpty());
}

TEST(BackupStore, keepsAnUnreadableFileAsideAndStartsEmpty)
{
    QByteArray valid;
    {
        BackupFile file;
        mergeBooks(file, { backupBook("OLD", "Old", 4) });
        valid = encodeBackupFile(file);
    }
    const std::pair<const char*, QByteArray> cases[] = {
        { "not JSON", "Pagelark backup, please do not edit" },
        { "truncated", valid.left(valid.size() * 2 / 3) },
        { "wrong types", QByteArray(valid).replace("\"type\":2", "\"type\":\"2\"") },
        { "fractional seconds", R"({"version":1,"lastUpdated":"2025-03-01T09:30:00.5Z","books":{}})" },
        { "missing version", R"({"books":{}})" },
        { "missing books", R"({"version":1})" },
        { "0-byte file", "" },
        { "a directory", {} },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath("PagelarkBackup.json");
        const bool isDirectory = QByteArray(name) == "a directory";
        if (isDirectory) {
            QDir().mkpath(path + "/inside");
            ASSERT_TRUE(writeFile(path + "/inside/keep.txt", "kept"));
        } else {
            ASSERT_TRUE(writeFile(path, bytes));
        }

        BackupStore store(path);
        store.waitUntilIdle();
        EXPECT_EQ(store.bookCount(), 0);
        EXPECT_EQ(store.annotationCount(), 0);
        EXPECT_FALSE(store.lastBackupDate().isValid());
        EXPECT_TRUE(store.loadBooks().isEmpty());
        if (!isDirectory) {
            EXPECT_EQ(readFile(path), bytes) << "untouched until the first save";
        }

        StandardOutputCapture output;
        store.merge({ backupBook("NEW", "New", 2) });
        store.waitUntilIdle();
        EXPECT_TRUE(output.text().contains("The unreadable backup was kept as"));
        EXPECT_TRUE(store.lastSaveError().isEmpty()) << store.lastSaveError().toStdString();
        EXPECT_EQ(decodedFile(path).books.keys(), QStringList { "NEW" });

        const QStringList aside = unreadableFiles(dir.path());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(
            QRegularExpression("^PagelarkBackup\\.unreadable-\\d{8}T\\d{6}Z\\.json$").match(aside[0]).hasMatch());
        const QString keptFile = isDirectory ? dir.filePath(aside[0]) + "/inside/keep.txt" : dir.filePath(aside[0]);
        EXPECT_EQ(readFile(keptFile), isDirectory ? QByteArray("kept") : bytes);

        store.merge({ backupBook("NEWER", "Newer", 1) });
        store.waitUntilIdle();
        EXPECT_EQ(unreadableFiles(dir.path()).size(), 1) << "moved aside once, not again";
    }
}

TEST(BackupStore, anUnwritableFolderKeepsTheMergeInMemoryUntilASaveSucceeds)
{
    QTemporaryDir dir;
    // A regular file where the folder should be: fails for root too.
    const QString blocker = dir.filePath("Pagelark");
    ASSERT_TRUE(writeFile(blocker, "in the way"));
    const QString path = blocker + "/PagelarkBackup.json";
    BackupStore store(path);

    QString printed;
    {
        StandardOutputCapture output;
        store.merge({ backupBook("A", "One", 2) });
        store.merge({ backupBook("B", "Two", 3) });
        store.waitUntilIdle();
        printed = output.text();
    }
    EXPECT_EQ(printed.count("Failed to save backup: "), 2) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Cannot create the folder"));
    EXPECT_FALSE(store.lastSaveError().isEmpty());
    EXPECT_EQ(store.bookCount(), 2) << "the merge stays in memory";
    EXPECT_EQ(store.loadBooks().size(), 2);
    EXPECT_EQ(readFile(blocker), "in the way");

    ASSERT_TRUE(QFile::remove(blocker));
    QSignalSpy cleared(&store, &BackupStore::lastSaveErrorChanged);
    store.merge({ backupBook("C", "Three", 1) });
    store.waitUntilIdle();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(store.lastSaveError().isEmpty());
    const BackupFile file = decodedFile(path);
    EXPECT_EQ(file.books.size(), 3) << "the next good save writes everything";
    EXPECT_EQ(file.annotationCount(), 6);
}

TEST(BackupStore, twoWritersOnOneFileKeepWhatEachAdded)
{
    // The app and the CLI each hold the file in memory; neither save may drop the other's books.
    QTemporaryDir dir;
    const QString path = dir.filePath("PagelarkBackup.json");
    BackupStore app(path);
    BackupStore cli(path);
    Book appOnly = backupBook("SHARED", "[Missing Book Data]", 1, "app");
    appOnly.author.clear();
    cli.merge({ backupBook("CLI", "Only here", 2), backupBook("SHARED", "Shared", 2) });
    cli.waitUntilIdle();

    // Read without merging: the app sees what the CLI saved.
    QStringList seen;
    for (const Book& book : app.loadBooks())
        seen << book.assetId;
    seen.sort();
    EXPECT_EQ(seen, QStringList({ "CLI", "SHARED" }));

    app.merge({ backupBook("APP", "Mine", 1), appOnly });
    app.waitUntilIdle();
    BackupFile file = decodedFile(path);
    EXPECT_EQ(QStringList(file.books.keyBegin(), file.books.keyEnd()).size(), 3);
    EXPECT_EQ(file.books.value("CLI").annotations.size(), 2);
    EXPECT_EQ(file.books.value("SHARED").title, "Shared") << "a placeholder never replaces a real title";
    EXPECT_EQ(file.books.value("SHARED").annotations.size(), 2) << "same keys, not doubled";
    EXPECT_EQ(file.annotationCount(), 5);
    EXPECT_TRUE(QDir(dir.path()).entryList({ "*.lock" }, QDir::Files | QDir::Hidden).isEmpty());

    // Someone leaves junk in its place: it is kept aside, and the next save writes everything.
    ASSERT_TRUE(writeFile(path, "{ not json"));
    cli.merge({ backupBook("LATE", "Late", 1) });
    cli.waitUntilIdle();
    EXPECT_EQ(unreadableFiles(dir.path()).size(), 1);
    file = decodedFile(path);
    EXPECT_EQ(file.books.size(), 3);
    // The app still holds its own book, which the junk had wiped from the file.
    app.merge({});
    app.waitUntilIdle();
    file = decodedFile(path);
    EXPECT_EQ(file.books.size(), 4);
    EXPECT_EQ(file.annotationCount(), 6);
}

TEST(BackupStore, saveCopyReplacesTheDestinationOnlyWithACompleteCopy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PagelarkBackup.json");
    BackupStore store(path);
    const QString destination = dir.filePath("PagelarkBackup-2025-03-01.json");
    ASSERT_TRUE(writeFile(destination, "an older copy"));

    QString error;
    {
        StandardOutputCapture output;
        EXPECT_FALSE(store.saveCopy(destination, &error)) << "no backup written yet";
        EXPECT_TRUE(output.text().startsWith("Failed to export backup: "));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(destination), "an older copy");

    store.merge({ backupBook("A", "One", 2) });
    store.waitUntilIdle();
    EXPECT_TRUE(store.saveCopy(destination));
    EXPECT_EQ(readFile(destination), readFile(path));

    EXPECT_TRUE(store.saveCopy(path)) << "onto itself: nothing to do";
    EXPECT_EQ(decodedFile(path).books.size(), 1);

    StandardOutputCapture output;
    EXPECT_FALSE(store.saveCopy(dir.filePath("missing/folder/copy.json"), &error));
    EXPECT_TRUE(output.text().startsWith("Failed to export backup: "));
}

TEST(BackupStore, mergesFromSeveralThreadsAreNeverSeenHalfDone)
{
    QTemporaryDir dir;
    BackupStore store(dir.filePath("PagelarkBackup.json"));
    constexpr int threads = 4, batches = 15, booksPerBatch = 6, perBook = 20;

    std::atomic<bool> done { false };
    std::atomic<int> violations { 0 }, looks { 0 };
    std::thread reader([&] {
        while (!done) {
            QHash<QString, int> perBatch;
            for (const Book& book : store.loadBooks()) {
                if (book.annotations.size() != perBook)
                    ++violations;
                ++perBatch[book.assetId.section('/', 0, 1)];
            }
            for (int count : perBatch)
                if (count != booksPerBatch)
                    ++violations;
            ++looks;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            for (int b = 0; b < batches; ++b) {
                QList<Book> batch;
                for (int n = 0; n < booksPerBatch; ++n)
                    batch.append(backupBook(QStringLiteral("%1/%2/%3").arg(t).arg(b).arg(n), "T", perBook));
                store.merge(batch);
            }
        });
    }
    for (auto& w : writers)
        w.join();
    store.waitUntilIdle();
    done = true;
    reader.join();

    EXPECT_EQ(violations, 0);
    EXPECT_GT(looks, 0);
    EXPECT_EQ(store.bookCount(), threads * batches * booksPerBatch);
    EXPECT_EQ(store.annotationCount(), threads * batches * booksPerBatch * perBook);
    EXPECT_EQ(decodedFile(store.backupFileURL()).annotationCount(), store.annotationCount());
}

TEST(BackupStore, sharedStoreLivesOnTheMainThreadEvenWhenFirstUsedElsewhere)
{
    TempProfile profile;
    BackupStore* store = nullptr;
    std::thread([&] { store = &BackupStore::shared(); }).join();
    EXPECT_EQ(store->backupFileURL(), profile.dataFolder() + "/PagelarkBackup.json");
    EXPECT_EQ(store->thread(), QThread::currentThread());
    EXPECT_EQ(store, &BackupStore::shared());
}

TEST(BackupStore, aProcessKilledWhileSavingLeavesTheOldOrTheNewFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PagelarkBackup.json");
    const QString helper = QCoreApplication::applicationDirPath() + "/backup_save_loop";
    constexpr int books = 150, perBook = 100;
    auto* random = QRandomGenerator::global();

    for (int round = 0; round < 30; ++round) {
        QProcess child;
        child.start(helper, { path, QString::number(books), QString::number(perBook) });
        ASSERT_TRUE(child.waitForStarted());
        // Once the first save is through the child does nothing but merge, encode and write.
        ASSERT_TRUE(child.waitForReadyRead(60000));
        QThread::msleep(random->bounded(0, 250));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();

        const BackupFile file = decodedFile(path);
        EXPECT_EQ(file.books.size(), books) << "round " << round;
        EXPECT_EQ(file.annotationCount(), books * perBook) << "round " << round;
        EXPECT_TRUE(unreadableFiles(dir.path()).isEmpty()) << "round " << round;
    }
}
