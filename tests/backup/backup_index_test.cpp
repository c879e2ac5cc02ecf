/*
 * Tests that a BackupStore uses the index file beside the backup to skip decoding and rewriting
 * when a merge would leave the backup unchanged. BackupLog records the "pagelark.backup" debug
 * messages, so a case can tell from the log whether the store skipped the merge or decoded the
 * file. Each case first saves a backup through mergeOnce. It then changes the second load, its
 * coverage or the files on disk, and builds the expected result by running mergeBooks on the file
 * as it now stands. Finally it merges with a fresh store and compares. The second test checks that
 * status comes from the index alone until loadBooks needs the books themselves.
 */
#include "backup/backup_index.h"
#include "backup/backup_store.h"
#include "backup_test_support.h"
#include "support/file_contents.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// Collects what the backup logs (from any thread) while it lives.
class BackupLog {
public:
    // current is set before the handler is installed, so a message that arrives at once already
    // finds it. Debug output for the backup category is switched on here because the checks below
    // look for debug messages. current is a single static, so only one BackupLog can be live at a
    // time.
    BackupLog()
    {
        current = this;
        QLoggingCategory::setFilterRules(QStringLiteral("pagelark.backup.debug=true"));
        m_previous = qInstallMessageHandler(&BackupLog::handle);
    }
    // The previous handler goes back before current is cleared, and the filter rules set by the
    // constructor are dropped.
    ~BackupLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        current = nullptr;
    }
    // Takes the lock because the handler may append from the store's worker thread while a test is
    // reading. The lines are joined with newlines, so a match cannot span two messages unless the
    // text includes the newline.
    bool contains(const QString& text)
    {
        const std::lock_guard lock(m_mutex);
        return m_lines.join('\n').contains(text);
    }

private:
    // Keeps only messages whose category is exactly "pagelark.backup". All other messages are
    // dropped, not passed to the previous handler. The null check on current covers messages that
    // arrive before construction or after destruction.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (current && QByteArrayView(context.category) == "pagelark.backup") {
            const std::lock_guard lock(current->m_mutex);
            current->m_lines << message;
        }
    }
    static inline BackupLog* current = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    QStringList m_lines;
};

// The tests read a merge skipped through the index from the first marker, and a decode of the
// backup file from the second.
const QString skipped = QStringLiteral("already backed up");
const QString decoded = QStringLiteral("Reading ");

// Three books with 3, 2 and 0 annotations. The saved index later reports 2 books and 5
// annotations, so the empty book "C" does not count.
QList<Book> firstLoad()
{
    return { backupBook("A", "One", 3), backupBook("B", "Two", 2), backupBook("C", "Empty", 0) };
}

// A complete load of that library.
LiveLoadCoverage completeLoad()
{
    // The set lists all three asset ids of firstLoad, and the boolean starts false; the "with
    // orphans" case flips that flag.
    return { QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), false, { "A", "B", "C" } };
}

// A decode failure is recorded as a non-fatal test failure, and an empty BackupFile is returned so
// the caller can still compare.
BackupFile decodedFile(const QString& path)
{
    auto file = decodeBackupFile(readFile(path));
    EXPECT_TRUE(file.ok());
    return file.ok() ? std::move(file).value() : BackupFile();
}

// The store is destroyed on return, so each call acts like a separate process that opened the
// file. waitUntilIdle makes the save finish first. The ASSERT returns only from this helper, and
// the caller carries on.
void mergeOnce(const QString& path, const QList<Book>& books, std::optional<LiveLoadCoverage> coverage = std::nullopt)
{
    BackupStore store(path);
    store.merge(books, std::move(coverage));
    store.waitUntilIdle();
    ASSERT_TRUE(store.lastSaveError().isEmpty()) << store.lastSaveError().toStdString();
}

} // namespace

// Each case: a backup saved from a complete load, then something changes (the load, what it
// covers, or the files beside it), then a new store (a new process) merges the second load. It may
// skip decoding and saving only when the result would be the backup as it was; either way it ends
// as a full merge of the second load into the file on disk would, removal marks included.
TEST(BackupIndex, aLoadThatChangesNothingIsNotSavedAndNoOtherIsSkipped)
{
    using Coverage = std::optional<LiveLoadCoverage>;
    using Change = std::function<void(QList<Book> & load, Coverage & coverage, const QString& backup)>;
    // The baseline change: nothing at all, the only case expected to skip.
    const auto none = [](QList<Book>&, Coverage&, const QString&) {};
    // Reads the index, lets the caller edit it, and writes it back. A failed read or write aborts
    // just this lambda.
    const auto rewriteIndex = [](const QString& backup, const std::function<void(BackupIndex&)>& edit) {
        std::optional<BackupIndex> index = readBackupIndex(backupIndexPath(backup));
        ASSERT_TRUE(index);
        edit(*index);
        ASSERT_TRUE(writeBackupIndex(backupIndexPath(backup), *index).isEmpty());
    };
    // skips says whether the second store must skip decoding and saving. marks is compared with
    // the removed-annotation counts of both the file and the store.
    const struct {
        const char* name;
        Change change;
        bool skips;
        int marks; // removed annotations in the backup afterwards
    } cases[] = {
        { "nothing changed", none, true, 0 },
        { "the same load, but partial", [](QList<Book>&, Coverage& coverage, const QString&) { coverage.reset(); },
            false, 0 },
        { "the same load, with orphans",
            [](QList<Book>&, Coverage& coverage, const QString&) { coverage->includesOrphans = true; }, false, 0 },
        { "a book row without annotations gone from the library",
            [](QList<Book>& load, Coverage& coverage, const QString&) {
                // Book "C" has no annotations, and it is also taken out of the coverage so the
                // load stays complete. The backup would look the same, but the case still expects
                // a decode and save.
                load.removeAt(2);
                coverage->libraryAssetIds.remove("C");
            },
            false, 0 },
        { "a note changed",
            [](QList<Book>& load, Coverage&, const QString&) { load[0].annotations[1].note = "Later thoughts"; }, false,
            0 },
        { "a colour changed",
            [](QList<Book>& load, Coverage&, const QString&) { load[1].annotations[0].colorIndex = 5; }, false, 0 },
        { "a title changed", [](QList<Book>& load, Coverage&, const QString&) { load[1].title = "Two, revised"; },
            false, 0 },
        { "an annotation deleted",
            [](QList<Book>& load, Coverage&, const QString&) { load[0].annotations.removeLast(); }, false, 1 },
        { "a book deleted", [](QList<Book>& load, Coverage&, const QString&) { load.removeAt(1); }, false, 2 },
        { "a book without annotations deleted", [](QList<Book>& load, Coverage&, const QString&) { load.removeAt(2); },
            false, 0 },
        { "a book added", [](QList<Book>& load, Coverage&, const QString&) { load.append(backupBook("D", "Four", 1)); },
            false, 0 },
        { "the index missing",
            [](QList<Book>&, Coverage&, const QString& backup) { ASSERT_TRUE(QFile::remove(backupIndexPath(backup))); },
            false, 0 },
        { "the index unreadable",
            [](QList<Book>&, Coverage&, const QString& backup) {
                // Leaves the index as an unfinished JSON object that cannot be parsed.
                ASSERT_TRUE(writeFile(backupIndexPath(backup), "{\"for"));
            },
            false, 0 },
        { "an older version rewrote the backup",
            [](QList<Book>&, Coverage&, const QString& backup) {
                // Rewrites the backup with an extra book "OLD" and leaves the index untouched, so
                // the index no longer describes the file.
                BackupFile file = decodedFile(backup);
                mergeBooks(file, { backupBook("OLD", "Written without an index", 2) });
                ASSERT_TRUE(writeFile(backup, encodeBackupFile(file)));
            },
            false, 0 },
        { "the backup edited by hand, its stamp put back in the index",
            [&](QList<Book>&, Coverage&, const QString& backup) {
                // Changes one passage's bytes in place, then stores the file's new stamp in the
                // index. The stamp now matches while the content differs, and the case still
                // expects a decode.
                QByteArray bytes = readFile(backup);
                ASSERT_TRUE(bytes.contains("Passage 1 of Two"));
                ASSERT_TRUE(writeFile(backup, bytes.replace("Passage 1 of Two", "Passage 1 of 2!!")));
                rewriteIndex(backup, [&](BackupIndex& index) { index.backup = SharedFile::stampOf(backup); });
            },
            false, 0 },
        { "another process merged another load",
            [](QList<Book>&, Coverage&, const QString& backup) {
                // Another store adds book "E" and saves. The second merge is still expected to
                // decode, and it keeps "E" in the result.
                mergeOnce(backup, { backupBook("E", "Elsewhere", 2) });
            },
            false, 0 },
    };
    for (const auto& [name, change, skips, marks] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath("PagelarkBackup.json");
        // Each case starts from its own temporary folder and a backup saved from a complete load.
        mergeOnce(path, firstLoad(), completeLoad());
        QList<Book> load = firstLoad();
        Coverage coverage = completeLoad();
        change(load, coverage, path);

        // The expected result is built before the store runs, from the file as the change left it.
        // A reset coverage is passed as a null pointer, as a partial load.
        BackupFile expected = decodedFile(path);
        mergeBooks(expected, load, coverage ? &*coverage : nullptr);
        // The bytes and stamp taken here show that a skip leaves the file untouched.
        const QByteArray before = readFile(path);
        const SharedFile::Stamp stamp = SharedFile::stampOf(path);

        // The log starts just before the store, so only this store's messages count.
        BackupLog log;
        BackupStore store(path);
        store.merge(load, coverage);
        store.waitUntilIdle();
        EXPECT_TRUE(store.lastSaveError().isEmpty());
        EXPECT_EQ(log.contains(skipped), skips);
        EXPECT_EQ(log.contains(decoded), !skips);
        EXPECT_EQ(SharedFile::stampOf(path) == stamp, skips) << "the file is rewritten exactly when it must be";
        if (skips) {
            EXPECT_EQ(readFile(path), before);
        }
        // Whether it skipped or not, the file and the store's counts must equal what the full
        // merge built at the top of the loop.
        const BackupFile after = decodedFile(path);
        EXPECT_EQ(after.books, expected.books) << "what a full merge gives";
        EXPECT_EQ(after.removedAnnotationCount(), marks);
        EXPECT_EQ(store.bookCount(), expected.books.size());
        EXPECT_EQ(store.annotationCount(), expected.annotationCount());
        EXPECT_EQ(store.removedAnnotationCount(), marks);
        EXPECT_TRUE(store.lastBackupDate().isValid());
    }
}

// Opens an existing backup with an index whose date has been moved back, and shows the status
// comes from the index without decoding the file.
TEST(BackupIndex, theStatusComesFromTheIndexAndTheFileIsDecodedOnlyWhenNeeded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PagelarkBackup.json");
    mergeOnce(path, firstLoad(), completeLoad());
    // 2020 differs from the lastUpdated written into the file, so a status showing it can only
    // have come from the index.
    const QDateTime longAgo(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        std::optional<BackupIndex> index = readBackupIndex(backupIndexPath(path));
        ASSERT_TRUE(index);
        EXPECT_EQ(index->bookCount, 2);
        EXPECT_EQ(index->annotationCount, 5);
        index->lastBackup = longAgo;
        ASSERT_TRUE(writeBackupIndex(backupIndexPath(path), *index).isEmpty());
    }

    // The log starts before the store opens, so a decode during opening would be seen.
    BackupLog log;
    BackupStore store(path);
    store.waitUntilIdle();
    EXPECT_FALSE(log.contains(decoded)) << "nothing decoded to show the status";
    EXPECT_EQ(store.bookCount(), 2);
    EXPECT_EQ(store.annotationCount(), 5);
    EXPECT_EQ(store.lastBackupDate(), longAgo);

    // Loaded again and found complete: the backup is current as of now, and says so.
    store.merge(firstLoad(), completeLoad());
    // Two merges of the unchanged complete load. Neither may decode, yet the backup date moves to
    // now.
    store.merge(firstLoad(), completeLoad());
    store.waitUntilIdle();
    EXPECT_FALSE(log.contains(decoded));
    // Allows five seconds of slack between the merge and this check.
    EXPECT_LE(qAbs(store.lastBackupDate().secsTo(QDateTime::currentDateTimeUtc())), 5);
    {
        // A new store reads the refreshed date back from the index.
        BackupStore reopened(path);
        reopened.waitUntilIdle();
        EXPECT_EQ(reopened.lastBackupDate(), store.lastBackupDate());
    }

    // The backup as a source needs the file itself.
    EXPECT_EQ(store.loadBooks().size(), 2);
    // loadBooks needs the books themselves, so this is the first decode.
    EXPECT_TRUE(log.contains(decoded));
    // The index is read again from disk here, after the decode.
    EXPECT_EQ(store.lastBackupDate(), readBackupIndex(backupIndexPath(path))->lastBackup)
        << "the date the index keeps, not the older one in the file";
}
