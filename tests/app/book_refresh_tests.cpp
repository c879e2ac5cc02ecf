/*
 * Tests re-reading one book through AppleBooksDatabase::refreshBook. The fixture folder written by
 * ReaderRig holds two books: Walden with two annotations and Nature with one. A
 * ContentController's annotation pane and sidebar, plus a statistics model, all watch the same
 * store. Item-model testers with fatal failure check that the pane and sidebar keep consistent
 * model signals while rows change underneath them. Each test starts with Walden selected and
 * changes the fixture on disk or the shown book around a refresh.
 */
#include "app/content_controller.h"
#include "app/statistics_sheet_model.h"
#include "backup/backup_store.h"
#include "browse/annotation_list_model.h"
#include "browse/library_list_model.h"
#include "library/apple_books_reader.h"
#include "store/apple_books_database.h"
#include "support/reader_rig.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// A main window's models over the library store, which re-reads a book from a real Apple
// Books–shaped folder; the pane, the sidebar and the statistics only watch the store.
class BookRefreshTest : public ::testing::Test, protected ReaderRig {
protected:
    // Loads the live library once, keeps copies of both books for later value comparisons, and
    // only then hands the books to the store. It attaches the controller and statistics to the
    // store, and finally selects Walden.
    BookRefreshTest()
    {
        fixture.addBook({ .assetId = QStringLiteral("B1"), .title = QStringLiteral("Walden") });
        fixture.addBook({ .assetId = QStringLiteral("B2"), .title = QStringLiteral("Nature") });
        addAnnotation("B1", "u1", "Simplify, simplify.", "/6/2");
        addAnnotation("B1", "u2", "I went to the woods", "/6/4");
        addAnnotation("B2", "u9", "Nature", "/6/2");
        EXPECT_TRUE(fixture.write());
        const auto books = reader.loadLiveLibrary(false);
        EXPECT_TRUE(books.ok());
        for (const Book& book : books.value())
            (book.assetId == "B1" ? walden : nature) = book;
        library.setBooks(books.value());
        controller.setLibraryStore(&library);
        statistics.setDatabase(&library);

        // A 100 ms display time lets tests wait for the refresh message to clear without long
        // pauses.
        model.setRefreshMessageDuration(100);
        sidebar.selectBookWithId(walden.id.toString(QUuid::WithoutBraces));
        EXPECT_EQ(model.currentBook(), walden);
    }

    void addAnnotation(const char* assetId, const char* uuid, const char* text, const char* path)
    {
        // Each annotation gets its own CFI path inside the same spine item, so the annotations of
        // one book sit at different places. All of them share one creation date.
        fixture.addAnnotation({ .assetId = QString::fromUtf8(assetId),
            .selectedText = QString::fromUtf8(text),
            .location = QStringLiteral("epubcfi(%1!/4/2,/1:0,/1:10)").arg(QString::fromUtf8(path)),
            .creationDate = 700000000.0,
            .uuid = QString::fromUtf8(uuid) });
    }

    void showBook(const Book& book) { sidebar.selectBookWithId(book.id.toString(QUuid::WithoutBraces)); }

    bool refreshAndWait()
    {
        // The spy is made before the refresh starts, so a fast finish is not missed. The signal's
        // first argument is the success flag returned below.
        QSignalSpy finished(&model, &AnnotationListModel::refreshFinished);
        library.refreshBook(model.assetId());
        // The refreshing state is set as soon as the store is asked to refresh the shown book,
        // before any re-read ends.
        EXPECT_TRUE(model.isRefreshing());
        EXPECT_TRUE(waitFor([&] { return finished.count() == 1; }));
        EXPECT_FALSE(model.isRefreshing());
        return finished.count() == 1 && finished.first().first().toBool();
    }

    // The store takes the reader and backup by reference. It is declared after the backup, so it
    // is built after it and destroyed before it.
    BackupStore backup { root.filePath(QStringLiteral("PagelarkBackup.json")) };
    AppleBooksDatabase library { reader, backup };
    Book walden, nature;
    ContentController controller;
    AnnotationListModel& model = *controller.annotations();
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
    LibraryListModel& sidebar = *controller.library();
    QAbstractItemModelTester sidebarTester { &sidebar, QAbstractItemModelTester::FailureReportingMode::Fatal };
    StatisticsSheetModel statistics;

    // Looks a book up by asset id in the store's current list, or returns null when it is not
    // there.
    const Book* inLibrary(const QString& assetId) const
    {
        for (const Book& book : library.books()) {
            if (book.assetId == assetId)
                return &book;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(BookRefreshTest, rereadsTheBookShowsItAndWritesItBack)
{
    ASSERT_EQ(model.rowCount(), 2);
    // Two annotations are selected, then the search narrows the pane to the one passage containing
    // "woods". The test then adds a third annotation on disk for the refresh to find.
    model.selectAll();
    model.setSearchText(QStringLiteral("woods"));
    addAnnotation("B1", "u3", "Heaven is under our feet", "/6/6");
    ASSERT_TRUE(fixture.write());

    QSignalSpy sidebarResets(&sidebar, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(model.refreshMessage(), "Refreshed 3 annotations");
    EXPECT_EQ(model.currentBook().id, walden.id);
    EXPECT_EQ(model.totalCount(), 3);
    EXPECT_EQ(model.searchText(), "woods"); // the pane's state stays
    EXPECT_EQ(model.rowCount(), 1);
    ASSERT_TRUE(inLibrary("B1"));
    EXPECT_EQ(*inLibrary("B1"), model.currentBook());
    // The sidebar and the statistics follow the store; the sidebar updates the row in place.
    EXPECT_EQ(sidebarResets.count(), 0);
    EXPECT_EQ(sidebar.index(sidebar.rowOfBook(walden.id)).data(LibraryListModel::AnnotationCountRole).toInt(), 3);
    EXPECT_EQ(statistics.totalAnnotations(), 4);

    // The selection holds the values read before: counted, but no card shows as selected.
    EXPECT_EQ(model.selectedCount(), 2);
    EXPECT_FALSE(model.index(0).data(AnnotationListModel::IsSelectedRole).toBool());

    EXPECT_TRUE(waitFor([&] { return model.refreshMessage().isEmpty(); }));
}

TEST_F(BookRefreshTest, aFailedRefreshLeavesEverythingAsItWas)
{
    // Without the annotations file the re-read fails. The pane reports failure, and the store
    // keeps the book value it had before.
    ASSERT_TRUE(QFile::remove(fixture.annotationsPath()));
    EXPECT_FALSE(refreshAndWait());
    EXPECT_EQ(model.refreshMessage(), "Refresh failed");
    EXPECT_EQ(model.currentBook(), walden);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(*inLibrary("B1"), walden);
    EXPECT_TRUE(waitFor([&] { return model.refreshMessage().isEmpty(); }));
}

TEST_F(BookRefreshTest, aResultForABookNoLongerShownOnlyGoesBackToTheLibrary)
{
    QSignalSpy refreshed(&library, &AppleBooksDatabase::bookRefreshed);
    QSignalSpy finished(&model, &AnnotationListModel::refreshFinished);
    // Nature is shown before Walden's re-read ends. The result updates only the store, and the
    // pane neither finishes a refresh nor shows a message.
    library.refreshBook(walden.assetId);
    showBook(nature);
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 1; }));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(model.currentBook(), nature);
    EXPECT_EQ(model.refreshMessage(), QString());
    ASSERT_TRUE(inLibrary("B1"));
    EXPECT_EQ(inLibrary("B1")->id, walden.id);
    // The id is kept, but the book value differs from the copy taken at load, because the
    // annotations were read again.
    EXPECT_NE(*inLibrary("B1"), walden); // re-read annotations are new values
}

TEST_F(BookRefreshTest, eachBookIsRefreshingUntilItsOwnRereadEnds)
{
    // Walden's re-read is running, but after switching to Nature the pane reports no refresh for
    // the book it now shows.
    library.refreshBook(walden.assetId);
    showBook(nature);
    EXPECT_FALSE(model.isRefreshing());
    library.refreshBook(nature.assetId);
    EXPECT_TRUE(model.isRefreshing());
    showBook(walden);
    // Back on Walden, whose re-read is still running, the pane shows progress again.
    EXPECT_TRUE(model.isRefreshing()); // its re-read still runs
    showBook(nature);

    // Whichever re-read ends first, only Nature's own ends the pane's progress.
    QStringList order;
    QList<bool> refreshingAfter;
    QObject::connect(&library, &AppleBooksDatabase::bookRefreshed, &model, [&](const QString& assetId) {
        order << assetId;
        refreshingAfter << model.isRefreshing();
    });
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    // Worked example: if the order is B1 then B2, the pane is still refreshing after B1 (index of
    // B2 is 1 > 0) and stops after B2 (1 > 1 is false).
    for (qsizetype i = 0; i < order.size(); ++i)
        EXPECT_EQ(refreshingAfter[i], order.indexOf(nature.assetId) > i) << i;
    // The message counts Nature's single annotation and uses the singular form.
    EXPECT_EQ(model.refreshMessage(), "Refreshed 1 annotation");
    EXPECT_EQ(model.currentBook().id, nature.id);
}
