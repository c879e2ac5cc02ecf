/*
 * Drives the list model behind the library sidebar over a five-book library and checks its rows,
 * roles and status properties. It also checks how the model tells views about changes: search
 * edits remove and insert rows, a new sort moves rows along with persistent indexes, a write-back
 * updates rows in place, and a fresh load resets. A QAbstractItemModelTester watches every change
 * and fails the test on any inconsistency. Selection follows book ids, so it survives filtering
 * but not a reload.
 */
#include "browse/library_list_model.h"
#include "browse_test_data.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

QStringList shownTitles(const LibraryListModel& model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles.append(model.index(row).data(LibraryListModel::TitleRole).toString());
    return titles;
}

// Annotation counts 4, 3, 2, 1 and 1 give 11 in all. Latest dates are 50, 400, 300 and 5, and the
// last book is undated. Genres include a lowercase history beside History, plus one book with no
// genre.
QList<Book> library()
{
    return {
        makeBook("War and Peace", "Tolstoy", QStringLiteral("Fiction"),
            { makeAnnotation(2, 50.0), makeAnnotation(2, 40.0), makeAnnotation(1, 30.0), makeAnnotation(3, 20.0) }),
        makeBook("Anna Karenina", "Tolstoy", QStringLiteral("Fiction"),
            { makeAnnotation(2, 400.0), makeAnnotation(2, 10.0), makeAnnotation(2, 10.0) }),
        makeBook("The Guns of August", "Tuchman", QStringLiteral("History"),
            { makeAnnotation(2, 300.0), makeAnnotation(2, 1.0) }),
        makeBook(missingBookDataTitle, "", std::nullopt, { makeAnnotation(1, 5.0) }),
        makeBook("", "", QStringLiteral("history"), { makeAnnotation(0) }),
    };
}

struct Fixture : ::testing::Test {
    LibraryListModel model;
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };

    Fixture()
    {
        // Set before setBooks, so the first filtering and sorting already run under a fixed
        // English locale.
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        model.setBooks(library());
    }
};

using LibraryListModelTest = Fixture;

} // namespace

TEST_F(LibraryListModelTest, rowsShowWhatTheSidebarDraws)
{
    // Default Most Recent order follows the latest dates 400, 300, 50 and 5, with the undated book
    // last; TitleRole keeps the empty title empty.
    EXPECT_EQ(shownTitles(model),
        QStringList({ "Anna Karenina", "The Guns of August", "War and Peace", missingBookDataTitle, "" }));
    const QModelIndex war = model.index(2);
    // Type 3 counts as a highlight and type 1 as a note, so four annotations read as 3 highlights
    // and 1 note.
    EXPECT_EQ(war.data(LibraryListModel::SummaryRole).toString(), QString::fromUtf8("3 highlights · 1 note · Fiction"));
    EXPECT_EQ(war.data(LibraryListModel::AnnotationCountRole).toInt(), 4);
    EXPECT_EQ(war.data(LibraryListModel::LatestAnnotationDateRole).toDateTime(), dateFromAppleSeconds(50.0));
    const QModelIndex untitled = model.index(4);
    EXPECT_EQ(untitled.data(LibraryListModel::DisplayTitleRole).toString(), "Unknown Title");
    EXPECT_EQ(untitled.data(LibraryListModel::DisplayAuthorRole).toString(), "Unknown Author");
    EXPECT_FALSE(untitled.data(LibraryListModel::LatestAnnotationDateRole).isValid());
    EXPECT_TRUE(model.index(3).data(LibraryListModel::IsMissingBookDataRole).toBool());
    EXPECT_TRUE(model.roleNames().values().contains("summary"));

    // All Genres leads, then the distinct genres in code-point order, so History precedes history.
    EXPECT_EQ(model.availableGenres(), QStringList({ "All Genres", "Fiction", "History", "history" }));
    EXPECT_TRUE(model.showsGenreFilter());
    EXPECT_EQ(model.bookCount(), 5);
    EXPECT_EQ(model.annotationCount(), 11);
    EXPECT_EQ(model.missingDataText(), "1 book missing data");
    EXPECT_EQ(model.sortOption(), BookSortOption::MostRecent);
    EXPECT_EQ(model.sortOptions()->count(), 10);
    EXPECT_EQ(model.genreOptions()->values(), QVariantList({ "All Genres", "Fiction", "History", "history" }));
}

TEST_F(LibraryListModelTest, typingRemovesAndInsertsRowsWithoutAReset)
{
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy status(&model, &LibraryListModel::statusChanged);

    // Narrowing "t" to "to" leaves the two Tolstoy books, and widening back restores all five.
    // Every step must arrive as row removals and insertions, never a reset.
    model.setSearchText(QStringLiteral("t"));
    model.setSearchText(QStringLiteral("to"));
    EXPECT_EQ(shownTitles(model), QStringList({ "Anna Karenina", "War and Peace" }));
    model.setSearchText(QStringLiteral("t"));
    model.setSearchText(QString());
    EXPECT_EQ(shownTitles(model).size(), 5);

    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_GT(inserted.count(), 0);
    EXPECT_GT(status.count(), 0);
}

TEST_F(LibraryListModelTest, sortingReordersAndPersistentIndexesFollow)
{
    QPersistentModelIndex war = model.index(2);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    // In title order the empty title sorts where its fallback Unknown Title would, between The
    // Guns of August and War and Peace. One layoutChanged carries War and Peace's persistent index
    // from row 2 to row 4.
    model.setSortOption(BookSortOption::Title);
    EXPECT_EQ(shownTitles(model),
        QStringList({ missingBookDataTitle, "Anna Karenina", "The Guns of August", "", "War and Peace" }));
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(war.row(), 4);
    EXPECT_EQ(war.data(LibraryListModel::TitleRole).toString(), "War and Peace");

    model.setSortOption(BookSortOption::AnnotationCountAsc);
    EXPECT_EQ(model.sortOption(), BookSortOption::AnnotationCountAsc);
    // Ascending count keeps the two one-annotation books in their previous order, then follows
    // with 2, 3 and 4.
    EXPECT_EQ(shownTitles(model),
        QStringList({ missingBookDataTitle, "", "The Guns of August", "Anna Karenina", "War and Peace" }));
    model.setSortOption(BookSortOption(99)); // names no order: ignored
    EXPECT_EQ(model.sortOption(), BookSortOption::AnnotationCountAsc);
}

TEST_F(LibraryListModelTest, filtersHideAndEmptyStates)
{
    model.setHideMissingBookData(true);
    EXPECT_FALSE(shownTitles(model).contains(missingBookDataTitle));
    EXPECT_EQ(model.missingDataText(), QString::fromUtf8("1 book hidden — missing data"));
    EXPECT_EQ(model.missingDataSymbol(), "eye.slash");

    model.setSelectedGenre(QStringLiteral("History"));
    EXPECT_TRUE(model.genreFilterActive());
    EXPECT_EQ(shownTitles(model), QStringList({ "The Guns of August" }));
    EXPECT_EQ(model.bookCountLabel(), "book");

    // A genre no book has empties the list. With no search the empty state is generic; any search
    // text switches it to No matches, quoting that text.
    model.setSelectedGenre(QStringLiteral("Poetry"));
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.emptyStateTitle(), "No books to show");
    model.setSearchText(QStringLiteral("zz"));
    EXPECT_EQ(model.emptyStateTitle(), "No matches");
    EXPECT_EQ(model.emptyStateMessage(), QString::fromUtf8("Nothing matches “zz”."));
    EXPECT_EQ(model.bookCount(), 0);
    EXPECT_EQ(model.bookCountLabel(), "books");

    model.setViewingBackup(true);
    EXPECT_EQ(model.backupNoticeText(), "Viewing your local backup");
}

TEST_F(LibraryListModelTest, selectionIsByIdentityAndSurvivesFiltering)
{
    QSignalSpy selected(&model, &LibraryListModel::selectedBookChanged);
    // Selection records the book, not the row: filtering the book out makes selectedRow -1 while
    // selectedBook remains, and clearing the search finds its row again.
    model.selectRow(2);
    ASSERT_TRUE(model.selectedBook());
    EXPECT_EQ(model.selectedBook()->title, "War and Peace");
    EXPECT_EQ(model.selectedRow(), 2);
    EXPECT_TRUE(model.index(2).data(LibraryListModel::IsSelectedRole).toBool());
    EXPECT_EQ(selected.count(), 1);

    model.setSearchText(QStringLiteral("guns"));
    EXPECT_EQ(model.selectedRow(), -1);
    EXPECT_EQ(model.selectedBook()->title, "War and Peace"); // filtering does not clear it
    model.setSearchText(QString());
    EXPECT_EQ(model.selectedRow(), 2);

    const QString id = model.index(0).data(LibraryListModel::IdRole).toString();
    model.selectBookWithId(id);
    EXPECT_EQ(model.selectedBook()->title, "Anna Karenina");
    EXPECT_EQ(model.selectedBookId(), id);
    // An id that matches no book clears the selection.
    model.selectBookWithId(QUuid::createUuid().toString());
    EXPECT_FALSE(model.hasSelectedBook());

    // A reload gives every book a new identity: the copy stays, no row shows it.
    model.selectRow(0);
    // library() builds the books again, so none of them shares the selected book's id.
    model.setBooks(library());
    EXPECT_TRUE(model.hasSelectedBook());
    EXPECT_EQ(model.selectedRow(), -1);
}

TEST_F(LibraryListModelTest, aRefreshedBookWrittenBackUpdatesItsRowInPlace)
{
    // books() is the list as given (War, Anna, Guns), not the shown order; these copies keep their
    // ids, unlike the fresh books from library().
    QList<Book> books = model.books();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QPersistentModelIndex guns = model.index(1);

    // The Guns of August gains a newer annotation and moves to the top; Anna is gone.
    books[2].annotations.append(makeAnnotation(2, 1000.0));
    books.removeAt(1);
    // Guns, now dated 1000, moves from row 1 to row 0 along with its persistent index. The genre
    // list is unchanged because War and Peace still carries Fiction.
    model.setBooks(books);

    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(shownTitles(model), QStringList({ "The Guns of August", "War and Peace", missingBookDataTitle, "" }));
    EXPECT_EQ(guns.row(), 0);
    EXPECT_EQ(guns.data(LibraryListModel::AnnotationCountRole).toInt(), 3);
    EXPECT_EQ(model.availableGenres(), QStringList({ "All Genres", "Fiction", "History", "history" }));
}

TEST_F(LibraryListModelTest, keepsTheGivenBooksWithoutCopyingThem)
{
    // The store holds the same list: a copy on each load or write-back doubles the library in memory.
    const QList<Book> fresh = library();
    model.setBooks(fresh);
    // Equal data pointers show that the model keeps the caller's implicitly shared list rather
    // than a deep copy.
    EXPECT_EQ(model.books().constData(), fresh.constData());

    QList<Book> writtenBack = model.books();
    // Writing through the non-const operator[] detaches this list from the model's, so the next
    // setBooks receives a different buffer to keep.
    writtenBack[0].annotations.append(makeAnnotation(2, 1000.0));
    model.setBooks(writtenBack);
    EXPECT_EQ(model.books().constData(), writtenBack.constData());
    EXPECT_EQ(model.books().at(0).annotations.size(), writtenBack.at(0).annotations.size());
}

TEST_F(LibraryListModelTest, aFreshLoadResetsAndKeepsAnUnknownGenreSelected)
{
    model.setSelectedGenre(QStringLiteral("History"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Books with new ids reset the model. The chosen genre is kept even though no book has it, so
    // nothing is shown.
    model.setBooks({ makeBook("Only", "x", QStringLiteral("Poetry")) });
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.selectedGenre(), "History");
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.availableGenres(), QStringList({ "All Genres", "Poetry" }));
    EXPECT_EQ(model.missingDataCount(), 0);
    EXPECT_EQ(model.missingDataText(), QString());
}

TEST(LibraryListModelLargeTest, scatteredChangesStayConsistent)
{
    // Many books and alternating matches exercise both the incremental path and the reset fallback.
    LibraryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<Book> books;
    // Book N is titled "odd N" when N is divisible by 3 and "even N" otherwise, with 1 + N % 7
    // highlights dated N*37 % 1000; N=3 gives "odd 3" with 4 highlights dated 111.
    for (int i = 0; i < 1200; ++i)
        books.append(bookWith(
            QStringLiteral("%1 %2").arg(i % 3 == 0 ? "odd" : "even").arg(i), 1 + i % 7, double(i * 37 % 1000)));
    model.setBooks(books);
    const QStringList searches = { "odd", "odd 1", "even", "", "1", "12", "odd 12", "" };
    for (const BookSortOption option :
        { BookSortOption::MostRecent, BookSortOption::Title, BookSortOption::TotalWordsAsc }) {
        model.setSortOption(option);
        for (const QString& search : searches) {
            model.setSearchText(search);
            // After every search under every order, the model's rows must equal what the free
            // function returns for the same books and options.
            EXPECT_EQ(model.filteredBooks(), filteredBooks(books, false, allGenresEntry, search, option))
                << search.toStdString();
        }
    }
}
