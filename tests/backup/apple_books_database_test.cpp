/*
 * Tests AppleBooksDatabase, the store that loads the library either from Apple Books' databases or
 * from the backup file, publishes it through signals and feeds live reads into BackupStore. Each
 * test builds Apple Books databases in a Documents folder through the ReaderRig fixture and writes
 * them. It then drives the store with loadLibrary, switchDataSource, refreshBook, runDiagnostics
 * or change following, and checks what the store publishes and what the backup holds. Because work
 * finishes off the calling path, tests wait on the store's signals and then on
 * backup.waitUntilIdle before reading backup counts.
 */
#include "backup/backup_store.h"
#include "library/apple_books_reader.h"
#include "store/apple_books_database.h"
#include "support/reader_rig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// The step appears both as the element index and in its id. Locations 4, 22, 60 and 100 come back
// in that numeric order, not in the text order 100, 22, 4, 60.
QString cfi(int step)
{
    return QStringLiteral("epubcfi(/6/%1[c%1]!/4/2,/1:0,/1:30)").arg(step);
}

// A Documents folder, the reader on it, a backup file and the store over both.
class LibraryStoreTest : public ::testing::Test, protected ReaderRig {
protected:
    // Adds a book whose title and author come from its id, plus one annotation per step. Each has
    // text at N (two words), location cfi(N), a creation date offset by N, style 3 and uuid id-N,
    // e.g. A-4. Nothing reaches disk until fixture.write().
    void addBook(const QString& assetId, const QList<int>& steps)
    {
        fixture.addBook({ .assetId = assetId, .title = "Title " + assetId, .author = "Author " + assetId });
        for (int step : steps)
            fixture.addAnnotation({ .assetId = assetId,
                .selectedText = QStringLiteral("at %1").arg(step),
                .location = cfi(step),
                .creationDate = 700000000.0 + step,
                .style = 3,
                .uuid = QStringLiteral("%1-%2").arg(assetId).arg(step) });
    }

    // Starts a load and waits until it has been published.
    void load(bool includeOrphans = false)
    {
        // A load turns isLoading on and then off, so two emissions together with isLoading false
        // mark its end.
        QSignalSpy finished(&database, &AppleBooksDatabase::isLoadingChanged);
        database.loadLibrary(includeOrphans);
        ASSERT_TRUE(waitFor([&] { return finished.count() >= 2 && !database.isLoading(); }));
        // Waits for the backup as well, so its counts are settled before a test reads them.
        backup.waitUntilIdle();
    }

    static QStringList uuids(const Book& book)
    {
        QStringList list;
        for (const Annotation& a : book.annotations)
            list.append(a.annotationUuid.value_or(QString()));
        return list;
    }

    const Book* find(const QString& assetId) const
    {
        // Returns the first book with that id in the published list, or null.
        for (const Book& book : database.books())
            if (book.assetId == assetId)
                return &book;
        return nullptr;
    }

    // Declared before the store, which is built over it, so the backup is constructed first and
    // destroyed last.
    BackupStore backup { root.filePath("data/PagelarkBackup.json") };
    AppleBooksDatabase database { reader, backup };
};

} // namespace

TEST_F(LibraryStoreTest, sourcesRoundTripByNameAndIgnoreUnknownValues)
{
    using D = AnnotationDataSource;
    // Live comes before Backup, which also puts Backup at index 1 of sourceOptions below.
    EXPECT_EQ(optionValues<D>(), QList<D>({ D::Live, D::Backup }));
    for (const auto& [source, name, label] :
        { std::tuple { D::Live, "live", "Apple Books" }, std::tuple { D::Backup, "backup", "Backup" } }) {
        EXPECT_EQ(optionName(source), name);
        EXPECT_EQ(optionEnglishLabel(source), label);
        EXPECT_EQ(optionNamed<D>(QString::fromUtf8(name)), source);
        // A stored value may hold the English label, so optionFromStored accepts it, while
        // optionNamed accepts only the short name.
        EXPECT_EQ(optionFromStored<D>(QString::fromUtf8(label)), source);
    }
    // --source takes the names only.
    EXPECT_EQ(optionNamed<D>(u"Apple Books"), std::nullopt);

    // QML hands the store numbers: one that names no source changes nothing.
    QSignalSpy changed(&database, &AppleBooksDatabase::dataSourceChanged);
    // 7 names no source, so the store stays Live and emits no change.
    database.setDataSource(D(7));
    EXPECT_EQ(database.dataSource(), D::Live);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(database.sourceOptions()->indexOf(int(D::Backup)), 1);
}

TEST_F(LibraryStoreTest, aLiveLoadPublishesTheLibraryAndFeedsTheBackup)
{
    // Four annotations, each text at N being two words, give 4 annotations and 8 words.
    addBook("A", { 4, 6, 8 });
    addBook("B", { 2 });
    ASSERT_TRUE(fixture.write());
    EXPECT_EQ(database.dataSource(), AnnotationDataSource::Live);

    QSignalSpy books(&database, &AppleBooksDatabase::booksChanged);
    load();
    ASSERT_EQ(database.books().size(), 2);
    // A, with three annotations, comes before B.
    EXPECT_EQ(database.books()[0].assetId, "A");
    EXPECT_EQ(database.totalAnnotations(), 4);
    EXPECT_EQ(database.totalWords(), 8);
    EXPECT_TRUE(database.lastUpdateTime().isValid());
    EXPECT_TRUE(database.errorMessage().isEmpty());
    EXPECT_EQ(books.count(), 1);
    EXPECT_EQ(backup.bookCount(), 2);
    EXPECT_EQ(backup.annotationCount(), 4);

    // A failing load keeps the books on screen and says why.
    const QDateTime stamped = database.lastUpdateTime();
    // Removing Documents makes the next live load fail. The published books, their time stamp and
    // the booksChanged count all stay as they were.
    QDir(documents()).removeRecursively();
    load();
    EXPECT_EQ(database.errorMessage(), "Books database not found.");
    EXPECT_EQ(database.books().size(), 2);
    EXPECT_EQ(database.lastUpdateTime(), stamped);
    EXPECT_EQ(books.count(), 1);
}

TEST_F(LibraryStoreTest, whatAppleBooksForgetsStaysInTheBackupInReadingOrder)
{
    // Added out of reading order; the backup later returns them as 4, 22, 60, 100.
    addBook("KEEP", { 100, 22, 4, 60 });
    addBook("GONE", { 30, 10 });
    ASSERT_TRUE(fixture.write());
    load();
    ASSERT_EQ(database.books().size(), 2);

    // One highlight and one whole book are deleted in Apple Books.
    AppleBooksFixture later(documents());
    // A second fixture over the same Documents folder, written without KEEP-22 and without GONE.
    later.addBook(
        { .assetId = "KEEP", .title = QStringLiteral("Title KEEP"), .author = QStringLiteral("Author KEEP") });
    for (int step : { 100, 4, 60 })
        later.addAnnotation({ .assetId = "KEEP",
            .selectedText = QStringLiteral("at %1").arg(step),
            .location = cfi(step),
            .uuid = QStringLiteral("KEEP-%1").arg(step) });
    ASSERT_TRUE(later.write());
    // Live shows what Apple Books still has, one book with three annotations, while the backup
    // keeps both books and all six.
    load();
    ASSERT_EQ(database.books().size(), 1);
    EXPECT_EQ(database.totalAnnotations(), 3);
    EXPECT_EQ(backup.bookCount(), 2);
    EXPECT_EQ(backup.annotationCount(), 6);

    database.setDataSource(AnnotationDataSource::Backup);
    // Read from the backup with orphans included. KEEP, with 4 annotations, comes before GONE,
    // with 2, and each book is in reading order.
    load(true);
    EXPECT_TRUE(database.errorMessage().isEmpty());
    ASSERT_EQ(database.books().size(), 2);
    EXPECT_EQ(database.books()[0].assetId, "KEEP") << "most annotations first";
    EXPECT_EQ(uuids(database.books()[0]), (QStringList { "KEEP-4", "KEEP-22", "KEEP-60", "KEEP-100" }));
    EXPECT_EQ(uuids(database.books()[1]), (QStringList { "GONE-10", "GONE-30" }));
    EXPECT_EQ(database.books()[1].title, "Title GONE");
    EXPECT_EQ(backup.annotationCount(), 6) << "a backup load merges nothing";
}

TEST_F(LibraryStoreTest, removalMarksFollowCompleteLoadsOfTheRealDatabases)
{
    // Five annotations in all: three for KEEP, one for GONE and one under an asset with no book,
    // which is read only with orphans.
    addBook("KEEP", { 4, 6, 8 });
    addBook("GONE", { 2 });
    fixture.addAnnotation({ .assetId = "ORPHAN", .selectedText = QStringLiteral("lost"), .uuid = "ORPHAN-1" });
    ASSERT_TRUE(fixture.write());
    load(true);
    ASSERT_EQ(backup.annotationCount(), 5);
    EXPECT_EQ(backup.removedAnnotationCount(), 0);

    // Loads from the backup and collects every annotation uuid and book id that carries a removal
    // mark, sorted. It then switches back to Live for the next live load.
    const auto removed = [&] {
        database.setDataSource(AnnotationDataSource::Backup);
        load();
        QStringList list;
        for (const Book& book : database.books()) {
            for (const Annotation& a : book.annotations)
                if (a.removedSince)
                    list.append(*a.annotationUuid);
            if (book.removedSince)
                list.append(book.assetId);
        }
        list.sort();
        database.setDataSource(AnnotationDataSource::Live);
        return list;
    };
    const auto deleteAnnotations = [&](const QString& where) {
        // Deletes rows in Apple Books' annotations database directly, leaving the backup file
        // untouched.
        ASSERT_TRUE(executeSql(fixture.annotationsPath(), "DELETE FROM ZAEANNOTATION WHERE " + where));
    };

    // A highlight, a whole book's and the orphan's are deleted in Apple Books; a load without
    // orphans cannot tell whether the orphan is still there.
    deleteAnnotations("ZANNOTATIONUUID IN ('KEEP-6', 'GONE-2', 'ORPHAN-1')");
    load();
    // The orphan is unmarked because this load left orphans out. GONE's book is marked as well
    // once its only annotation is gone.
    EXPECT_EQ(removed(), (QStringList { "GONE", "GONE-2", "KEEP-6" }));
    EXPECT_EQ(backup.removedAnnotationCount(), 2);
    EXPECT_EQ(backup.annotationCount(), 5) << "nothing removed";
    for (const Book& book : backup.loadBooks())
        if (book.assetId == "GONE") {
            ASSERT_TRUE(book.removedSince);
            // The mark holds the current time in UTC, within a minute of now.
            EXPECT_LE(qAbs(book.removedSince->secsTo(QDateTime::currentDateTimeUtc())), 60);
            EXPECT_EQ(book.removedSince->timeSpec(), Qt::UTC);
        }

    // A load that fails half-way (the annotations database is damaged) marks nothing more.
    deleteAnnotations("ZANNOTATIONUUID = 'KEEP-4'");
    QFile damaged(fixture.annotationsPath());
    const QByteArray intact = [&] {
        damaged.open(QIODevice::ReadOnly);
        return damaged.readAll();
    }();
    damaged.close();
    // Replaces the database with plain text so the load fails part way; the saved bytes restore it
    // below.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a database");
    damaged.close();
    load();
    EXPECT_FALSE(database.errorMessage().isEmpty());
    // KEEP-4's deletion stays unmarked because a failed load marks nothing.
    EXPECT_EQ(removed(), (QStringList { "GONE", "GONE-2", "KEEP-6" }));

    // With orphans the orphan is judged too.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(intact);
    damaged.close();
    // The restored bytes still lack KEEP-4, and orphans are read this time. KEEP-4, ORPHAN-1 and
    // the ORPHAN asset join the marks, which makes 4 marked annotations together with GONE-2 and
    // KEEP-6.
    load(true);
    EXPECT_TRUE(database.errorMessage().isEmpty());
    EXPECT_EQ(removed(), (QStringList { "GONE", "GONE-2", "KEEP-4", "KEEP-6", "ORPHAN", "ORPHAN-1" }));
    EXPECT_EQ(backup.removedAnnotationCount(), 4);

    // Everything restored: every mark goes.
    ASSERT_TRUE(fixture.write());
    load(true);
    EXPECT_EQ(removed(), QStringList());
    EXPECT_EQ(backup.removedAnnotationCount(), 0);
}

TEST_F(LibraryStoreTest, anEmptyBackupIsANoticeNotAFailure)
{
    // Nothing has been backed up yet.
    database.setDataSource(AnnotationDataSource::Backup);
    load();
    EXPECT_TRUE(database.books().isEmpty());
    EXPECT_EQ(database.errorMessage(), emptyBackupMessage());
    // The time stamp is set, so an empty backup counts as a finished load, and its message is the
    // empty-backup notice.
    EXPECT_TRUE(database.lastUpdateTime().isValid());
}

TEST_F(LibraryStoreTest, reapplyingColoursReadsLiveWithoutFeedingTheBackup)
{
    addBook("A", { 2, 4 });
    ASSERT_TRUE(fixture.write());
    database.setDataSource(AnnotationDataSource::Backup);
    QSignalSpy done(&database, &AppleBooksDatabase::isLoadingChanged);
    // Reads live data even with Backup as the source; the style 3 every fixture annotation has
    // comes through as colour index 3.
    database.reapplyHighlightColors();
    ASSERT_TRUE(waitFor([&] { return done.count() == 2; }));
    backup.waitUntilIdle();
    ASSERT_EQ(database.books().size(), 1);
    EXPECT_EQ(database.books()[0].annotations[0].colorIndex, 3);
    EXPECT_EQ(database.dataSource(), AnnotationDataSource::Backup);
    // There are no backup counts and no backup file, so this read does not feed the backup.
    EXPECT_EQ(backup.bookCount(), 0);
    EXPECT_FALSE(QFile::exists(backup.backupFileURL()));
}

TEST_F(LibraryStoreTest, overlappingLoadsPublishOnlyTheNewest)
{
    addBook("LIVE", { 2, 4, 6 });
    ASSERT_TRUE(fixture.write());
    {
        // This book exists only in the backup, so finding STORED tells a Backup result apart from
        // a Live one.
        Book stored;
        stored.assetId = "STORED";
        stored.title = "Only in the backup";
        Annotation a;
        a.assetId = "STORED";
        a.selectedText = "kept";
        a.annotationUuid = "S-1";
        stored.annotations.append(a);
        backup.merge({ stored });
        backup.waitUntilIdle();
    }

    // Repeated five times, as the outcome of overlapping background work can vary from run to run.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QSignalSpy books(&database, &AppleBooksDatabase::booksChanged);
        QList<bool> loadingStates;
        QMetaObject::Connection watch = QObject::connect(
            &database, &AppleBooksDatabase::isLoadingChanged, [&] { loadingStates.append(database.isLoading()); });

        // Each load reads the source when it starts on the main thread.
        database.setDataSource(AnnotationDataSource::Live);
        database.loadLibrary();
        // Delivers the queued start now, so the first load takes Live as its source before the
        // source is switched to Backup.
        QCoreApplication::sendPostedEvents(&database, QEvent::MetaCall);
        database.setDataSource(AnnotationDataSource::Backup);
        database.loadLibrary();
        QCoreApplication::sendPostedEvents(&database, QEvent::MetaCall);
        ASSERT_TRUE(waitFor([&] { return loadingStates.size() == 2; }));
        // Waits for both loads' background work, then delivers their queued results and lets the
        // backup settle before the checks.
        database.waitForBackgroundWork();
        QCoreApplication::processEvents();
        backup.waitUntilIdle();
        QObject::disconnect(watch);

        EXPECT_EQ(loadingStates, (QList<bool> { true, false })) << "loading until the newest has finished";
        EXPECT_EQ(books.count(), 1) << "the older live result is never shown";
        ASSERT_NE(find("STORED"), nullptr) << "the newest (backup) result is the one shown";
        // Two books: STORED, plus LIVE from the older live load.
        EXPECT_EQ(backup.bookCount(), 2) << "the older live load still fed the backup";
    }
}

TEST_F(LibraryStoreTest, diagnosticsArePublishedAndAFailedRunKeepsTheLastResultAndTheLibrary)
{
    addBook("A", { 2 });
    fixture.addAnnotation({ .assetId = "ORPHAN", .selectedText = QStringLiteral("lost") });
    ASSERT_TRUE(fixture.write());

    QSignalSpy info(&database, &AppleBooksDatabase::diagnosticInfoChanged);
    database.runDiagnostics();
    // One diagnosticInfoChanged with isLoading false marks the run's end. The ORPHAN annotation
    // has no book, so it is the only orphaned asset.
    ASSERT_TRUE(waitFor([&] { return info.count() == 1 && !database.isLoading(); }));
    ASSERT_TRUE(database.hasDiagnosticInfo());
    EXPECT_EQ(database.diagnosticInfo()->orphanedAssetIds, QStringList { "ORPHAN" });
    EXPECT_EQ(database.diagnostics().value("annotationsWithoutBooks").toInt(), 1);

    load();
    ASSERT_EQ(database.bookCount(), 1);
    QDir(documents()).removeRecursively();
    QSignalSpy loading(&database, &AppleBooksDatabase::isLoadingChanged);
    // With Documents gone this run fails. Its error goes to diagnosticsError, while errorMessage,
    // the books and the earlier diagnostic info stay.
    database.runDiagnostics();
    ASSERT_TRUE(waitFor([&] { return loading.count() == 2; }));
    EXPECT_EQ(database.diagnosticsError(), "Diagnostic failed: Books database not found.");
    EXPECT_EQ(database.errorMessage(), "") << "the library stays shown";
    EXPECT_EQ(database.bookCount(), 1);
    ASSERT_TRUE(database.hasDiagnosticInfo()) << "the earlier result stays";
    EXPECT_EQ(database.diagnosticInfo()->orphanedAssetIds, QStringList { "ORPHAN" });
}

TEST_F(LibraryStoreTest, switchingTheSourceLoadsOnceAndReportsTheOutcome)
{
    addBook("A", { 2 });
    ASSERT_TRUE(fixture.write());
    QSignalSpy finished(&database, &AppleBooksDatabase::loadFinished);
    // The source is already Live, so no loadFinished follows, and the first loadFinished belongs
    // to the switch to Backup.
    database.switchDataSource(AnnotationDataSource::Live); // already the source: nothing to do
    database.switchDataSource(AnnotationDataSource::Backup);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    // Waits for any further background work and delivers its events, so a second loadFinished
    // would be counted.
    database.waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toBool(), true) << "an empty backup is a library, not a failure";
    EXPECT_EQ(database.errorMessage(), emptyBackupMessage());

    QDir(documents()).removeRecursively();
    // Switching back to Live with Documents removed gives loadFinished false, and errorMessage
    // says why.
    database.switchDataSource(AnnotationDataSource::Live);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
    EXPECT_EQ(finished.at(1).at(0).toBool(), false);
    EXPECT_EQ(database.errorMessage(), "Books database not found.");
}

TEST_F(LibraryStoreTest, refreshBookRereadsOneBookInPlaceAndAFailureChangesNothing)
{
    addBook("A", { 2, 4 });
    addBook("B", { 2 });
    ASSERT_TRUE(fixture.write());
    load();
    const Book before = *find("A");
    const Book other = *find("B");
    // Adds a third annotation to A, uuid A-6, in the fixture after the load, so only a reread can
    // show it.
    addBook("A", { 6 });
    ASSERT_TRUE(fixture.write());

    QSignalSpy books(&database, &AppleBooksDatabase::booksChanged);
    QSignalSpy refreshed(&database, &AppleBooksDatabase::bookRefreshed);
    database.refreshBook("A");
    EXPECT_TRUE(database.isRefreshingBook("A"));
    EXPECT_FALSE(database.isRefreshingBook("B"));
    database.refreshBook("A"); // already running: ignored
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 1; }));
    EXPECT_FALSE(database.isRefreshingBook("A"));
    // The arguments are the asset id, success and the annotation count, 3 after the reread.
    EXPECT_EQ(refreshed.first(), (QList<QVariant> { "A", true, 3 }));
    EXPECT_EQ(books.count(), 1);
    EXPECT_EQ(find("A")->id, before.id); // the same book, read again
    EXPECT_EQ(uuids(*find("A")), (QStringList { "A-2", "A-4", "A-6" }));
    EXPECT_EQ(*find("B"), other);
    // A's three plus B's one.
    EXPECT_EQ(database.totalAnnotations(), 4);

    // A book Apple Books no longer has a database for: the store keeps what it had.
    const Book after = *find("A");
    // Without the annotations database the refresh reports A, false, 0, emits no booksChanged and
    // leaves A as it was.
    ASSERT_TRUE(QFile::remove(fixture.annotationsPath()));
    database.refreshBook("A");
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 2; }));
    EXPECT_EQ(refreshed.last(), (QList<QVariant> { "A", false, 0 }));
    EXPECT_EQ(books.count(), 1);
    EXPECT_EQ(*find("A"), after);
}

TEST_F(LibraryStoreTest, aWriteToTheLogReloadsOnceAfterAQuietPeriod)
{
    // Keeps the write-ahead log, so an -wal file sits beside the annotations database, as checked
    // below.
    fixture.setKeepWriteAheadLog(true);
    addBook("A", { 4 });
    ASSERT_TRUE(fixture.write());
    // 400 ms quiet period: the inserts below, made in quick succession, are expected to cause one
    // reload.
    database.fileWatcher().setQuietPeriod(400);
    database.setFollowsChanges(true);
    load();
    ASSERT_EQ(database.totalAnnotations(), 1);
    // The load started here is a plain load, not one set off by a change.
    EXPECT_FALSE(database.lastLoadFollowedChanges());
    const QString log = fixture.annotationsPath() + QStringLiteral("-wal");
    ASSERT_TRUE(QFile::exists(log));
    EXPECT_TRUE(database.fileWatcher().watchedDatabases().contains(fixture.annotationsPath()));

    // Apple Books saves a highlight (in several writes): one reload follows, and it reads the row.
    QSignalSpy books(&database, &AppleBooksDatabase::booksChanged);
    QSignalSpy finished(&database, &AppleBooksDatabase::loadFinished);
    const auto insert = [&](int step) {
        const QString row = QStringLiteral("INSERT INTO ZAEANNOTATION (ZANNOTATIONASSETID, ZANNOTATIONSELECTEDTEXT, "
                                           "ZANNOTATIONTYPE, ZANNOTATIONLOCATION, ZANNOTATIONDELETED, ZANNOTATIONUUID) "
                                           "VALUES ('A', 'new %1', 2, '%2', 0, 'A-new-%1');");
        // Two rows in two transactions, into the log, as Apple Books leaves it.
        return executeSql(
            fixture.annotationsPath(), row.arg(step).arg(cfi(step)) + row.arg(step + 1).arg(cfi(step + 1)), true);
    };
    ASSERT_TRUE(insert(6));
    ASSERT_TRUE(QFile::exists(log));
    ASSERT_TRUE(waitFor([&] { return books.count() >= 1 && !database.isLoading(); }));
    backup.waitUntilIdle();
    // The one annotation from before plus the two inserted rows.
    EXPECT_EQ(database.totalAnnotations(), 3);
    EXPECT_TRUE(database.lastLoadFollowedChanges());
    // 1200 ms is three quiet periods, long enough for any reload set off by the store's own read
    // to have shown.
    QTest::qWait(1200); // the app's own read must not set off another
    EXPECT_EQ(books.count(), 1);
    ASSERT_EQ(finished.count(), 1); // reported like any load
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(backup.annotationCount(), 3); // fed like any live load

    // Turned off, or showing the backup: writes are not followed.
    const struct {
        bool follow;
        AnnotationDataSource source;
    } quiet[] = { { false, AnnotationDataSource::Live }, { true, AnnotationDataSource::Backup } };
    // Steps 12 and 14 insert 12, 13, 14 and 15, so no uuid repeats 6 or 7 or one another.
    int step = 10;
    for (const auto& c : quiet) {
        // Following off with Live, then following on with Backup. Within 1000 ms, over two quiet
        // periods, no load is published in either case.
        database.setFollowsChanges(c.follow);
        database.setDataSource(c.source);
        books.clear();
        ASSERT_TRUE(insert(step += 2));
        QTest::qWait(1000);
        EXPECT_EQ(books.count(), 0) << c.follow;
    }
}
