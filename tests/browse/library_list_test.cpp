/*
 * Tests the free functions the library list is built on. These cover the sort options' names,
 * labels and symbols; filtering and sorting; the genre list; a row's summary; the status line; the
 * empty state; and lookup by id. Most cases go through filteredBooks, which drops placeholders,
 * other genres and non-matching titles or authors, then sorts. Ties in every order keep input
 * order.
 */
#include "browse/library_list.h"
#include "browse_test_data.h"

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

// Titles after sorting alone: nothing hidden, every genre, no search.
QStringList sorted(const QList<Book>& books, BookSortOption option, const QLocale& locale = english)
{
    return titlesOf(filteredBooks(books, false, allGenresEntry, QString(), option, locale));
}

} // namespace

TEST(BookSortOptionTest, namesSymbolsAndStoredLabelsRoundTrip)
{
    using B = BookSortOption;
    const QList<B> order = { B::MostRecent, B::Oldest, B::AnnotationCount, B::AnnotationCountAsc, B::Title,
        B::TitleDesc, B::Author, B::AuthorDesc, B::TotalWords, B::TotalWordsAsc };
    const QStringList names = { "mostRecent", "oldest", "annotationCount", "annotationCountAsc", "title", "titleDesc",
        "author", "authorDesc", "totalWords", "totalWordsAsc" };
    // What earlier versions kept, and what `books --sort` has always taken besides the names.
    const QStringList labels = { "Most Recent", "Oldest", "Most Annotations", "Least Annotations", "Title (A-Z)",
        "Title (Z-A)", "Author (A-Z)", "Author (Z-A)", "Most Words", "Least Words" };
    const QStringList symbols = { "clock", "clock", "highlighter", "highlighter", "textformat", "textformat", "person",
        "person", "doc.text", "doc.text" };
    // optionValues lists the ten options in this fixed order, and optionFromStored accepts both
    // the name and the English label of each.
    EXPECT_EQ(optionValues<B>(), order);
    for (qsizetype i = 0; i < order.size(); ++i) {
        EXPECT_EQ(optionName(order[i]), names[i]);
        EXPECT_EQ(optionEnglishLabel(order[i]), labels[i]);
        EXPECT_EQ(optionSymbol(order[i]), symbols[i]);
        EXPECT_EQ(optionFromStored<B>(names[i]), order[i]);
        EXPECT_EQ(optionFromStored<B>(labels[i]), order[i]);
    }
    // Stored values must match exactly: a dash variant or a lowercased label gives no option.
    EXPECT_EQ(optionFromStored<B>(QStringLiteral("Title (A–Z)")), std::nullopt); // en dash is the other menu's
    EXPECT_EQ(optionFromStored<B>(QStringLiteral("most recent")), std::nullopt);
}

TEST(FilteredBooksTest, hidesPlaceholdersOnlyWhenAsked)
{
    // Only the exact placeholder title is hidden; a similar-looking title is kept.
    const QList<Book> books = { makeBook("A"), makeBook(missingBookDataTitle), makeBook("[missing book data]") };
    EXPECT_EQ(titlesOf(filteredBooks(books, true, allGenresEntry, {}, BookSortOption::AnnotationCount, english)),
        QStringList({ "A", "[missing book data]" }));
    EXPECT_EQ(filteredBooks(books, false, allGenresEntry, {}, BookSortOption::AnnotationCount, english).size(), 3);
}

TEST(FilteredBooksTest, genreFilterIsExactAndDropsBooksWithoutGenre)
{
    // Genre equality is exact, with no case folding or trimming, and a book without a genre
    // matches only All Genres.
    const QList<Book> books = { makeBook("1", "x", QStringLiteral("History")),
        makeBook("2", "x", QStringLiteral("history")), makeBook("3", "x"),
        makeBook("4", "x", QStringLiteral("History ")), makeBook("5", "x", QStringLiteral("History")) };
    const auto genre = [&](const QString& g) {
        return titlesOf(filteredBooks(books, false, g, {}, BookSortOption::AnnotationCount, english));
    };
    EXPECT_EQ(genre(QStringLiteral("History")), QStringList({ "1", "5" }));
    EXPECT_EQ(genre(QStringLiteral("history")), QStringList({ "2" }));
    EXPECT_EQ(genre(QStringLiteral("Poetry")), QStringList());
    EXPECT_EQ(genre(allGenresEntry).size(), 5);
}

TEST(FilteredBooksTest, searchMatchesTitleOrAuthorIgnoringCaseButNotTrimmed)
{
    const QList<Book> books = {
        makeBook("The Guns of August", "Barbara Tuchman"),
        makeBook("Straße der Sterne", "Anna Weiß"),
        makeBook("Émile", "Jean-Jacques Rousseau"),
        makeBook("ΟΔΥΣΣΕΙΑ", "Ὅμηρος"),
        makeBook("", "Nobody"),
    };
    struct Case {
        const char* search;
        QStringList titles;
    };
    // Search matches title or author after full case folding, so STRASSE finds Straße and weiss
    // finds Weiß. Accents and whitespace still count: emile misses Émile, and a trailing space
    // misses August. An empty title is not matched by "unknown", so its fallback is never
    // searched.
    const Case cases[] = {
        { "guns", { "The Guns of August" } },
        { "TUCHMAN", { "The Guns of August" } }, // author
        { "of aug", { "The Guns of August" } },
        { " guns", { "The Guns of August" } },
        { "august ", {} }, // the search text is used as typed
        { "STRASSE", { "Straße der Sterne" } }, // full case folding
        { "weiss", { "Straße der Sterne" } },
        { "émile", { "Émile" } },
        { "emile", {} }, // accents still count
        { "οδύσσεια", {} },
        { "οδυσσεια", { "ΟΔΥΣΣΕΙΑ" } },
        { "unknown", {} }, // the fallback title is display only
        { "zzz", {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titlesOf(filteredBooks(books, false, allGenresEntry, QString::fromUtf8(c.search),
                      BookSortOption::AnnotationCount, english)),
            c.titles)
            << c.search;
    }
}

TEST(FilteredBooksTest, searchFollowsTheLocaleCaseRules)
{
    const QList<Book> books = { makeBook("İstanbul"), makeBook("Isparta") };
    const auto search = [&](const char* text, const QLocale& locale) {
        return titlesOf(filteredBooks(
            books, false, allGenresEntry, QString::fromUtf8(text), BookSortOption::AnnotationCount, locale));
    };
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_EQ(search("istanbul", turkish), QStringList({ "İstanbul" }));
    EXPECT_EQ(search("ısparta", turkish), QStringList({ "Isparta" }));
    EXPECT_EQ(search("isparta", turkish), QStringList());
    EXPECT_EQ(search("isparta", english), QStringList({ "Isparta" }));
}

TEST(FilteredBooksTest, dateOrdersPutUndatedBooksAtTheRightEnd)
{
    const QList<Book> books = { bookWith("undated1", 5, std::nullopt), bookWith("mid", 4, 200.0),
        bookWith("undated2", 3, std::nullopt), bookWith("new", 2, 300.0), bookWith("old", 1, 100.0) };
    // Undated books go last for Most Recent and first for Oldest, keeping their input order at
    // either end.
    EXPECT_EQ(sorted(books, BookSortOption::MostRecent), QStringList({ "new", "mid", "old", "undated1", "undated2" }));
    EXPECT_EQ(sorted(books, BookSortOption::Oldest), QStringList({ "undated1", "undated2", "old", "mid", "new" }));
}

TEST(FilteredBooksTest, latestDateIsTheGreatestCreationDateNotTheFirst)
{
    Book early = makeBook("early", "x", std::nullopt, { makeAnnotation(2, 500.0), makeAnnotation(2, 10.0) });
    Book late = makeBook("late", "x", std::nullopt, { makeAnnotation(2, 20.0), makeAnnotation(2, 900.0) });
    // Each book ranks by its greatest creation date, not its first, so early (500) sorts below
    // late (900).
    Book zero = makeBook("zero", "x", std::nullopt, { makeAnnotation(2, 0.0), makeAnnotation(2, std::nullopt) });
    EXPECT_EQ(sorted({ early, zero, late }, BookSortOption::MostRecent), QStringList({ "late", "early", "zero" }));
    EXPECT_EQ(sorted({ early, zero, late }, BookSortOption::Oldest), QStringList({ "zero", "early", "late" }));
}

TEST(FilteredBooksTest, countAndWordOrdersAreStable)
{
    const QList<Book> books
        = { bookWith("a", 2, 1.0, 5), bookWith("b", 3, 1.0, 1), bookWith("c", 2, 1.0, 2), bookWith("d", 1, 1.0, 10) };
    // words: a 10, b 3, c 4, d 10
    EXPECT_EQ(sorted(books, BookSortOption::AnnotationCount), QStringList({ "b", "a", "c", "d" }));
    EXPECT_EQ(sorted(books, BookSortOption::AnnotationCountAsc), QStringList({ "d", "a", "c", "b" }));
    EXPECT_EQ(sorted(books, BookSortOption::TotalWords), QStringList({ "a", "d", "c", "b" }));
    EXPECT_EQ(sorted(books, BookSortOption::TotalWordsAsc), QStringList({ "b", "c", "a", "d" }));
}

TEST(FilteredBooksTest, titleOrdersAreLocalizedCaseInsensitiveAndStable)
{
    Book first = makeBook("same", "1");
    Book second = makeBook("SAME", "2");
    const QList<Book> books = { makeBook("zebra"), first, makeBook(""), makeBook("Émile"), makeBook("apple"),
        makeBook("Unknown Titles"), second, makeBook("Up") };
    // Collation ignores case and puts Émile after apple. same and SAME keep input order in both
    // directions, so descending is not ascending reversed. The empty title sorts as Unknown Title,
    // before Unknown Titles and Up.
    EXPECT_EQ(sorted(books, BookSortOption::Title),
        QStringList({ "apple", "Émile", "same", "SAME", "", "Unknown Titles", "Up", "zebra" }));
    EXPECT_EQ(sorted(books, BookSortOption::TitleDesc),
        QStringList({ "zebra", "Up", "Unknown Titles", "", "same", "SAME", "Émile", "apple" }));
}

TEST(FilteredBooksTest, authorOrdersUseUnknownAuthorForEmpty)
{
    const QList<Book> books = { makeBook("1", "Zola"), makeBook("2", ""), makeBook("3", "austen"),
        makeBook("4", "Unamuno"), makeBook("5", "Uz") };
    // The empty author sorts as Unknown Author: after Unamuno, since "Una" precedes "Unk", and
    // before Uz.
    EXPECT_EQ(sorted(books, BookSortOption::Author), QStringList({ "3", "4", "2", "5", "1" }));
    EXPECT_EQ(sorted(books, BookSortOption::AuthorDesc), QStringList({ "1", "5", "2", "4", "3" }));
}

TEST(FilteredBooksTest, swedishCollationPlacesÅAfterZ)
{
    const QList<Book> books = { makeBook("Åsa"), makeBook("Zeta"), makeBook("Anna") };
    // Swedish collation puts Å after Z, while English treats it as a variant of A.
    EXPECT_EQ(sorted(books, BookSortOption::Title, QLocale(QLocale::Swedish, QLocale::Sweden)),
        QStringList({ "Anna", "Zeta", "Åsa" }));
    EXPECT_EQ(sorted(books, BookSortOption::Title, english), QStringList({ "Anna", "Åsa", "Zeta" }));
}

TEST(FilteredBooksTest, stepsCombine)
{
    const QList<Book> books = { makeBook("History of Rome", "Mary Beard", QStringLiteral("History")),
        makeBook("Rome Poems", "Someone", QStringLiteral("Poetry")),
        makeBook(missingBookDataTitle, "", QStringLiteral("History")),
        makeBook("Ancient Rome", "Someone", QStringLiteral("History")) };
    // Hiding removes the placeholder, the genre drops Rome Poems, the search keeps titles
    // containing rome, and title order finishes the list.
    EXPECT_EQ(titlesOf(filteredBooks(
                  books, true, QStringLiteral("History"), QStringLiteral("rome"), BookSortOption::Title, english)),
        QStringList({ "Ancient Rome", "History of Rome" }));
}

TEST(AvailableGenresTest, distinctNonEmptyGenresInCodePointOrder)
{
    // Both a missing and an empty genre are left out, and with only All Genres the filter is not
    // shown.
    const QList<Book> none = { makeBook("a"), makeBook("b", "x", QString()) };
    EXPECT_EQ(availableGenres(none), QStringList({ "All Genres" }));
    EXPECT_FALSE(showsGenreFilter(availableGenres(none)));

    const QList<Book> one
        = { makeBook("a", "x", QStringLiteral("Poetry")), makeBook("b", "x", QStringLiteral("Poetry")) };
    EXPECT_EQ(availableGenres(one), QStringList({ "All Genres", "Poetry" }));
    EXPECT_TRUE(showsGenreFilter(availableGenres(one)));

    const QList<Book> cased = { makeBook("a", "x", QStringLiteral("history")),
        makeBook("b", "x", QStringLiteral("History")), makeBook("c", "x", QStringLiteral("Émigré")),
        makeBook("d", "x", QStringLiteral("Zen")), makeBook("e", "x", QString::fromUtf8("\U0001F4DA Books")),
        makeBook("f", "x", QString::fromUtf8("\uFF21 wide")) };
    EXPECT_EQ(availableGenres(cased),
        QStringList({ "All Genres", "History", "Zen", "history", "Émigré", QString::fromUtf8("\uFF21 wide"),
            QString::fromUtf8("\U0001F4DA Books") }));
}

TEST(RowSummaryTest, countsAndGenre)
{
    using A = QList<Annotation>;
    struct Case {
        A annotations;
        std::optional<QString> genre;
        const char* summary;
    };
    A mixed;
    for (int i = 0; i < 17; ++i)
        mixed.append(makeAnnotation(2));
    mixed += { makeAnnotation(3), makeAnnotation(3), makeAnnotation(1), makeAnnotation(1), makeAnnotation(1) };
    // Type 3 counts as a highlight and type 1 as a note, so 17+2 highlights and 3 notes make the
    // first summary. Other types count as annotations only when no highlight or note exists. The
    // genre is appended unless it is empty or exactly "Unknown", a case-sensitive match.
    const Case cases[] = {
        { mixed, QStringLiteral("European History"), "19 highlights · 3 notes · European History" },
        { { makeAnnotation(2) }, std::nullopt, "1 highlight" },
        { { makeAnnotation(3) }, std::nullopt, "1 highlight" },
        { { makeAnnotation(1), makeAnnotation(1), makeAnnotation(1) }, std::nullopt, "3 notes" },
        { { makeAnnotation(1) }, QStringLiteral("Unknown"), "1 note" },
        { { makeAnnotation(0), makeAnnotation(0) }, QString(), "2 annotations" },
        { { makeAnnotation(7) }, QStringLiteral("unknown"), "1 annotation · unknown" },
        { { makeAnnotation(2), makeAnnotation(9) }, std::nullopt, "1 highlight" },
        { {}, QStringLiteral("Poetry"), "0 annotations · Poetry" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowSummary(makeBook("t", "a", c.genre, c.annotations)), QString::fromUtf8(c.summary));
}

TEST(LibraryStatusLineTest, countsBackupNoticeAndMissingData)
{
    const QList<Book> all = { bookWith("a", 3, 1.0), makeBook(missingBookDataTitle), makeBook(missingBookDataTitle),
        bookWith("b", 2, 1.0) };
    const QList<Book> shownOne = { all[0] };

    // Book and annotation counts come from the shown list, while the missing-data count covers the
    // whole library. The third flag selects the hidden wording and eye symbol; the fourth adds the
    // backup notice.
    LibraryStatusLine line = libraryStatusLine(all, shownOne, true, false);
    EXPECT_EQ(line.bookCount, 1);
    EXPECT_EQ(line.bookLabel, "book");
    EXPECT_EQ(line.annotationCount, 3);
    EXPECT_EQ(line.annotationLabel, "annotations");
    EXPECT_EQ(line.backupNotice, QString());
    EXPECT_EQ(line.missingDataCount, 2);
    EXPECT_EQ(line.missingDataText, QString::fromUtf8("2 books hidden — missing data"));
    EXPECT_EQ(line.missingDataSymbol, "eye.slash");

    // Without hiding, the text becomes a warning, in the singular for one book.
    line = libraryStatusLine({ all[0], all[1] }, { bookWith("x", 1, 1.0) }, false, true);
    EXPECT_EQ(line.annotationCount, 1);
    EXPECT_EQ(line.annotationLabel, "annotations");
    EXPECT_EQ(line.backupNotice, "Viewing your local backup");
    EXPECT_EQ(line.backupSymbol, "externaldrive.badge.timemachine");
    EXPECT_EQ(line.missingDataText, "1 book missing data");
    EXPECT_EQ(line.missingDataSymbol, "exclamationmark.triangle");

    // Empty lists give the plural label and no missing-data text.
    line = libraryStatusLine({}, {}, false, false);
    EXPECT_EQ(line.bookLabel, "books");
    EXPECT_EQ(line.missingDataText, QString());
}

TEST(LibraryEmptyStateTest, dependsOnlyOnSearchText)
{
    // Any non-empty search, even one padded with spaces, gives No matches and quotes the text as
    // typed.
    EXPECT_EQ(libraryEmptyState(QStringLiteral(" war ")),
        (EmptyState { "magnifyingglass", "No matches", QString::fromUtf8("Nothing matches “ war ”.") }));
    EXPECT_EQ(libraryEmptyState(QString()),
        (EmptyState { "books.vertical", "No books to show", "Books with highlights or notes will appear here." }));
}

TEST(LibrarySelectionTest, selectsByIdentity)
{
    const Book a = makeBook("a");
    const Book b = makeBook("b");
    // Equal to a in value but carrying a fresh id, so lookups must find a at row 2, not this copy.
    Book aAgain = a; // same value built again by a reload has a new id
    aAgain.id = QUuid::createUuid();
    const QList<Book> shown = { aAgain, b, a };
    EXPECT_EQ(rowOfBook(shown, a.id), 2);
    EXPECT_EQ(bookWithId(shown, b.id), b);
    EXPECT_EQ(bookWithId(shown, QUuid::createUuid()), std::nullopt);
    // A null id matches no book.
    EXPECT_EQ(rowOfBook(shown, QUuid()), -1);
}
