/*
 * Checks that libraryStatistics turns a list of books into four stat cards, a ranked list of at
 * most five books and one row per annotation type, and that LibraryStatisticsModel emits changed
 * only when those figures differ. The two helpers flatten cards and rows into strings, so each
 * case is a single list comparison.
 */
#include "browse/library_statistics.h"
#include "browse_test_data.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// Renders each type row as type, count and share text, for example "Highlights 2 (100%)".
QStringList rowsOf(const LibraryStatistics& s)
{
    QStringList rows;
    for (const AnnotationTypeRow& row : s.typeRows)
        rows.append(QStringLiteral("%1 %2 %3").arg(row.type).arg(row.count).arg(shareText(row)));
    return rows;
}

QStringList valuesOf(const LibraryStatistics& s)
{
    QStringList values;
    for (const StatCard& card : s.cards)
        values.append(card.title + u'=' + card.value);
    return values;
}

} // namespace

// Even with no books all four cards appear, and the average comes out as 0.
TEST(LibraryStatisticsTest, emptyLibrary)
{
    const LibraryStatistics s = libraryStatistics({});
    EXPECT_EQ(valuesOf(s), QStringList({ "Total Books=0", "Total Annotations=0", "Total Words=0", "Avg per Book=0" }));
    EXPECT_TRUE(s.mostAnnotated.isEmpty());
    EXPECT_TRUE(s.typeRows.isEmpty());
}

TEST(LibraryStatisticsTest, totalsAverageAndTopFiveInLibraryOrder)
{
    QList<Book> books;
    // The library's order is kept even where it is not by count.
    for (int i = 0; i < 7; ++i)
        books.append(bookWith(QStringLiteral("Book %1").arg(i), i == 2 ? 9 : 3 - i % 2, 1.0, 2));
    // Blanking the second book's title and author shows the fallbacks in its ranked entry.
    books[1].title.clear();
    books[1].author.clear();
    const LibraryStatistics s = libraryStatistics(books);
    // counts: 3 2 9 2 3 2 3 = 24 annotations, 48 words, 24 / 7 = 3
    EXPECT_EQ(
        valuesOf(s), QStringList({ "Total Books=7", "Total Annotations=24", "Total Words=48", "Avg per Book=3" }));
    // The ranking is not sorted by count: it takes the first five books in library order, so the
    // book with 9 sits at index 2 and ranks run 1 to 5.
    ASSERT_EQ(s.mostAnnotated.size(), 5);
    EXPECT_EQ(s.mostAnnotated[0], (RankedBook { 1, "Book 0", "Author", 3 }));
    EXPECT_EQ(s.mostAnnotated[1], (RankedBook { 2, "Unknown Title", "Unknown Author", 2 }));
    EXPECT_EQ(s.mostAnnotated[2].annotationCount, 9);
    EXPECT_EQ(s.mostAnnotated[4].rank, 5);
    EXPECT_EQ(s.cards[0].color, NamedColor::Blue);
    EXPECT_EQ(s.cards[3].color, NamedColor::Purple);

    EXPECT_EQ(libraryStatistics({ bookWith("a", 4, 1.0), bookWith("b", 3, 1.0) }).averagePerBook, 3); // 7 / 2
    // Three books give three ranked entries, not five.
    EXPECT_EQ(libraryStatistics(books.mid(0, 3)).mostAnnotated.size(), 3);
}

// From the cases, type 2 is a highlight, 3 a note with highlight, 1 a note and any other value
// Other; rows keep that fixed order, leave out empty types and truncate shares, so 2 of 3 is 66%.
TEST(LibraryStatisticsTest, kindRowsWithTruncatedShares)
{
    using A = QList<Annotation>;
    struct Case {
        A annotations;
        QStringList rows;
    };
    const Case cases[] = {
        { { makeAnnotation(2), makeAnnotation(2) }, { "Highlights 2 (100%)" } },
        { { makeAnnotation(2), makeAnnotation(1), makeAnnotation(3) },
            { "Highlights 1 (33%)", "Notes + Highlights 1 (33%)", "Notes 1 (33%)" } },
        { { makeAnnotation(2), makeAnnotation(2), makeAnnotation(0) }, { "Highlights 2 (66%)", "Other 1 (33%)" } },
        { { makeAnnotation(7), makeAnnotation(-1), makeAnnotation(1) }, { "Notes 1 (33%)", "Other 2 (66%)" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowsOf(libraryStatistics({ makeBook("t", "a", std::nullopt, c.annotations) })), c.rows);
    // A zero total gives 0% instead of dividing.
    EXPECT_EQ(percentOf(5, 0), 0);
    EXPECT_EQ(percentOf(3000000, 3000000), 100); // no overflow on large libraries
}

TEST(LibraryStatisticsTest, modelPublishesChanges)
{
    LibraryStatisticsModel model;
    QSignalSpy changed(&model, &LibraryStatisticsModel::changed);
    EXPECT_EQ(model.cards().size(), 4);
    model.setBooks({ makeBook(missingBookDataTitle, "", std::nullopt, { makeAnnotation(1), makeAnnotation(2) }) });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.totalBooks(), 1);
    EXPECT_EQ(model.mostAnnotated().first().toMap().value("title").toString(), missingBookDataTitle);
    EXPECT_EQ(model.typeRows().first().toMap().value("share").toString(), "(50%)");
    // After the first setBooks totalBooks is 1, so the same book is passed in again.
    model.setBooks(model.statistics().totalBooks
            ? QList<Book> { makeBook(missingBookDataTitle, "", std::nullopt, { makeAnnotation(1), makeAnnotation(2) }) }
            : QList<Book>());
    EXPECT_EQ(changed.count(), 1); // same figures, no signal
}
