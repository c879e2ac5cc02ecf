/*
 * Filters, orders and labels the sidebar's books. BookListIndex computes each book's search and
 * sort values only when first asked for them and keeps them in per-position slots.
 * filteredBookPositions uses an index to drop books by placeholder, genre and search, then orders
 * the surviving positions with a stable sort over keys gathered once per book. filteredBooks
 * builds a throwaway index for a single call and copies the books it selects. The remaining
 * functions build the genre list, the plural count texts, a row's summary, the status line, the
 * empty state and id lookups.
 */
#include "browse/library_list.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace pagelark {

QString displayTitle(const Book& book)
{
    return book.title.isEmpty() ? QCoreApplication::translate("LibraryList", "Unknown Title") : book.title;
}

QString displayAuthor(const Book& book)
{
    return book.author.isEmpty() ? QCoreApplication::translate("LibraryList", "Unknown Author") : book.author;
}

// Every cache is sized to the book count, so a position is only meaningful for the list this index
// was built with. Word totals start at -1 because 0 is a real total.
BookListIndex::BookListIndex(const QList<Book>& books, const LocalizedText& text)
    : m_books(books)
    , m_text(text)
    , m_latest(size_t(books.size()))
    , m_words(size_t(books.size()), -1)
    , m_foldedTitle(size_t(books.size()))
    , m_foldedAuthor(size_t(books.size()))
    , m_titleKey(size_t(books.size()))
    , m_authorKey(size_t(books.size()))
{ }

std::optional<double> BookListIndex::latestDate(qsizetype i) const
{
    // The slot holds an optional of an optional. An empty outer value means not yet computed,
    // while an inner nullopt means no annotation is dated. For example, dates 10, none and 30 give
    // 30.
    auto& slot = m_latest[size_t(i)];
    if (!slot) {
        std::optional<double> latest;
        for (const Annotation& a : m_books[i].annotations) {
            if (a.creationDate && (!latest || *a.creationDate > *latest))
                latest = a.creationDate;
        }
        slot = latest;
    }
    return *slot;
}

int BookListIndex::wordTotal(qsizetype i) const
{
    // -1 marks a total that is not yet computed, so a book whose total is 0 is counted only once.
    int& slot = m_words[size_t(i)];
    if (slot < 0) {
        int words = 0;
        for (const Annotation& a : m_books[i].annotations)
            words += wordCount(a);
        slot = words;
    }
    return slot;
}

const QString& BookListIndex::foldedTitle(qsizetype i) const
{
    auto& slot = m_foldedTitle[size_t(i)];
    // The fold starts from the raw title, so an untitled book folds to empty, and a search never
    // matches the "Unknown Title" text it is shown under.
    if (!slot)
        slot = m_text.fold(m_books[i].title);
    return *slot;
}

const QString& BookListIndex::foldedAuthor(qsizetype i) const
{
    auto& slot = m_foldedAuthor[size_t(i)];
    if (!slot)
        slot = m_text.fold(m_books[i].author);
    return *slot;
}

const QCollatorSortKey& BookListIndex::titleKey(qsizetype i) const
{
    auto& slot = m_titleKey[size_t(i)];
    // Unlike the search fold, the sort key comes from the display title, so untitled books sort as
    // "Unknown Title".
    if (!slot)
        slot = m_text.sortKey(displayTitle(m_books[i]));
    return *slot;
}

const QCollatorSortKey& BookListIndex::authorKey(qsizetype i) const
{
    auto& slot = m_authorKey[size_t(i)];
    if (!slot)
        slot = m_text.sortKey(displayAuthor(m_books[i]));
    return *slot;
}

namespace {

template <typename Key, typename Before> void sortByKey(QList<qsizetype>& positions, Key key, Before before)
{
    // Keys are gathered once, then the stable sort only compares them.
    using K = std::decay_t<decltype(key(qsizetype()))>;
    // Each key is computed once per book rather than on every comparison. The stable sort keeps
    // books with equal keys in their index order, which is the library's own order after
    // filtering.
    std::vector<std::pair<K, qsizetype>> keyed;
    keyed.reserve(size_t(positions.size()));
    for (const qsizetype p : positions)
        keyed.emplace_back(key(p), p);
    std::stable_sort(
        keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    for (size_t i = 0; i < keyed.size(); ++i)
        positions[qsizetype(i)] = keyed[i].second;
}

template <typename Key, typename Before> void sortByReferenceKey(QList<qsizetype>& positions, Key key, Before before)
{
    // Collation keys are held by the index; sort pointers to them.
    std::vector<std::pair<const QCollatorSortKey*, qsizetype>> keyed;
    keyed.reserve(size_t(positions.size()));
    for (const qsizetype p : positions)
        keyed.emplace_back(&key(p), p);
    std::stable_sort(
        keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return before(*a.first, *b.first); });
    for (size_t i = 0; i < keyed.size(); ++i)
        positions[qsizetype(i)] = keyed[i].second;
}

void sortPositions(QList<qsizetype>& positions, const BookListIndex& index, BookSortOption option)
{
    const auto latest = [&](qsizetype p) { return index.latestDate(p); };
    const auto count = [&](qsizetype p) { return index.annotationCount(p); };
    const auto words = [&](qsizetype p) { return index.wordTotal(p); };
    const auto title = [&](qsizetype p) -> const QCollatorSortKey& { return index.titleKey(p); };
    const auto author = [&](qsizetype p) -> const QCollatorSortKey& { return index.authorKey(p); };
    using Date = std::optional<double>;
    using Key = QCollatorSortKey;

    switch (option) {
    case BookSortOption::MostRecent:
        // Undated books go last.
        sortByKey(positions, latest, [](const Date& a, const Date& b) { return a && (!b || *a > *b); });
        break;
    case BookSortOption::Oldest:
        // Undated books go first.
        sortByKey(positions, latest, [](const Date& a, const Date& b) { return b && (!a || *a < *b); });
        break;
    case BookSortOption::AnnotationCount:
        // Books with equal counts keep their index order because the sort is stable.
        sortByKey(positions, count, std::greater<int>());
        break;
    case BookSortOption::AnnotationCountAsc:
        sortByKey(positions, count, std::less<int>());
        break;
    case BookSortOption::Title:
        // The keys come from the index's LocalizedText, so this is a locale collation order, not a
        // code-point order.
        sortByReferenceKey(positions, title, [](const Key& a, const Key& b) { return a.compare(b) < 0; });
        break;
    case BookSortOption::TitleDesc:
        sortByReferenceKey(positions, title, [](const Key& a, const Key& b) { return a.compare(b) > 0; });
        break;
    case BookSortOption::Author:
        sortByReferenceKey(positions, author, [](const Key& a, const Key& b) { return a.compare(b) < 0; });
        break;
    case BookSortOption::AuthorDesc:
        sortByReferenceKey(positions, author, [](const Key& a, const Key& b) { return a.compare(b) > 0; });
        break;
    case BookSortOption::TotalWords:
        sortByKey(positions, words, std::greater<int>());
        break;
    case BookSortOption::TotalWordsAsc:
        sortByKey(positions, words, std::less<int>());
        break;
    }
}

} // namespace

QList<qsizetype> filteredBookPositions(const BookListIndex& index, const BookFilter& filter)
{
    const QList<Book>& books = index.books();
    // allGenresEntry means no genre filter. Once any genre is chosen, books without a genre are
    // dropped.
    const bool byGenre = filter.selectedGenre != allGenresEntry;
    const bool bySearch = !filter.searchText.isEmpty();
    // The needle is folded once with the same fold as the cached titles and authors. A book passes
    // when either of them contains it.
    const QString needle = bySearch ? index.text().fold(filter.searchText) : QString();

    QList<qsizetype> positions;
    positions.reserve(books.size());
    for (qsizetype i = 0; i < books.size(); ++i) {
        const Book& book = books[i];
        // Placeholders are dropped before the genre and search tests, so hidden books never
        // trigger folding.
        if (filter.hideMissingBookData && book.isPlaceholder())
            continue;
        if (byGenre && (!book.genre || *book.genre != filter.selectedGenre))
            continue;
        if (bySearch && !LocalizedText::containsFolded(index.foldedTitle(i), needle)
            && !LocalizedText::containsFolded(index.foldedAuthor(i), needle))
            continue;
        positions.append(i);
    }
    sortPositions(positions, index, filter.sortOption);
    return positions;
}

QList<Book> filteredBooks(const QList<Book>& books, bool hideMissingBookData, const QString& selectedGenre,
    const QString& searchText, BookSortOption sortOption, const QLocale& locale)
{
    // A fresh LocalizedText and index are built on every call, so nothing is cached between calls.
    // The result holds copies of the books in sorted order.
    const LocalizedText text(locale);
    const BookListIndex index(books, text);
    const QList<qsizetype> positions
        = filteredBookPositions(index, BookFilter { hideMissingBookData, selectedGenre, searchText, sortOption });
    QList<Book> result;
    result.reserve(positions.size());
    for (const qsizetype p : positions)
        result.append(books[p]);
    return result;
}

namespace {

bool codePointLess(const QString& a, const QString& b)
{
    // QString's own order compares UTF-16 units, which misplaces characters beyond the BMP.
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

} // namespace

QStringList availableGenres(const QList<Book>& books)
{
    // Only exact duplicates are merged. A genre that is missing or empty never appears.
    QSet<QString> seen;
    QStringList genres;
    for (const Book& book : books) {
        if (book.genre && !book.genre->isEmpty() && !seen.contains(*book.genre)) {
            seen.insert(*book.genre);
            genres.append(*book.genre);
        }
    }
    // The genres are sorted by code point, not by locale. allGenresEntry is placed in front after
    // sorting, so it is always first.
    std::sort(genres.begin(), genres.end(), codePointLess);
    genres.prepend(allGenresEntry);
    return genres;
}

namespace {

// Two texts, one and many, so that English reads as before and a translator gives every plural
// form of both.
QString counted(int n, const char* one, const char* many)
{
    return QCoreApplication::translate("LibraryList", n == 1 ? one : many, nullptr, n);
}

} // namespace

QString highlightCountText(int n)
{
    return counted(
        n, QT_TRANSLATE_N_NOOP("LibraryList", "%n highlight"), QT_TRANSLATE_N_NOOP("LibraryList", "%n highlights"));
}

QString noteCountText(int n)
{
    return counted(n, QT_TRANSLATE_N_NOOP("LibraryList", "%n note"), QT_TRANSLATE_N_NOOP("LibraryList", "%n notes"));
}

QString annotationCountText(int n)
{
    return counted(
        n, QT_TRANSLATE_N_NOOP("LibraryList", "%n annotation"), QT_TRANSLATE_N_NOOP("LibraryList", "%n annotations"));
}

QString bookCountText(int n)
{
    return counted(n, QT_TRANSLATE_N_NOOP("LibraryList", "%n book"), QT_TRANSLATE_N_NOOP("LibraryList", "%n books"));
}

QString rowSummary(const Book& book)
{
    // The highlight figure adds notes that carry a highlight. For example, 2 highlights plus 1
    // note with a highlight gives "3 highlights".
    const AnnotationTally t = tally(book.annotations);
    const int highlights = t.highlights + t.notesWithHighlight;
    QStringList pieces;
    if (highlights >= 1)
        pieces.append(highlightCountText(highlights));
    if (t.notes >= 1)
        pieces.append(noteCountText(t.notes));
    else if (pieces.isEmpty())
        pieces.append(annotationCountText(t.total));
    // The literal genre "Unknown" is left out, as is an empty genre.
    if (book.genre && !book.genre->isEmpty() && *book.genre != QStringLiteral("Unknown"))
        pieces.append(*book.genre);
    return pieces.join(QStringLiteral(" · "));
}

LibraryStatusLine libraryStatusLine(int filteredBookCount, int filteredAnnotationCount, int placeholderCount,
    bool hideMissingBookData, bool viewingBackup)
{
    // The backup fields are filled only while viewing the backup, and the missing-data fields only
    // when placeholderCount is above zero. Otherwise they keep their defaults.
    LibraryStatusLine line;
    line.bookCount = filteredBookCount;
    // The labels follow their counts, shown apart from them.
    line.bookLabel = filteredBookCount == 1
        ? QCoreApplication::translate("LibraryList", "book", "after a count", filteredBookCount)
        : QCoreApplication::translate("LibraryList", "books", "after a count", filteredBookCount);
    line.annotationCount = filteredAnnotationCount;
    // The annotation label always starts from the plural source text and relies on the count for
    // plural forms. The book label picks between the singular and plural texts first.
    line.annotationLabel
        = QCoreApplication::translate("LibraryList", "annotations", "after a count", filteredAnnotationCount);
    if (viewingBackup) {
        line.backupNotice = QCoreApplication::translate("LibraryList", "Viewing your local backup");
        line.backupSymbol = QStringLiteral("externaldrive.badge.timemachine");
    }
    line.missingDataCount = placeholderCount;
    if (placeholderCount > 0) {
        const QString books = bookCountText(placeholderCount);
        // With 2 placeholders this gives "2 books hidden — missing data" when they are hidden, or
        // "2 books missing data" when they are shown.
        line.missingDataText = hideMissingBookData
            ? QCoreApplication::translate("LibraryList", "%1 hidden — missing data").arg(books)
            : QCoreApplication::translate("LibraryList", "%1 missing data").arg(books);
        line.missingDataSymbol
            = hideMissingBookData ? QStringLiteral("eye.slash") : QStringLiteral("exclamationmark.triangle");
    }
    return line;
}

LibraryStatusLine libraryStatusLine(
    const QList<Book>& allBooks, const QList<Book>& filtered, bool hideMissingBookData, bool viewingBackup)
{
    // Annotations are summed over the filtered books only. Placeholders are counted over all
    // books, so the missing-data figure includes placeholders that the filter removed.
    int annotations = 0;
    for (const Book& book : filtered)
        annotations += book.annotationCount();
    const int placeholders
        = int(std::count_if(allBooks.begin(), allBooks.end(), [](const Book& b) { return b.isPlaceholder(); }));
    return libraryStatusLine(int(filtered.size()), annotations, placeholders, hideMissingBookData, viewingBackup);
}

QString missingBookDataHelp()
{
    return QCoreApplication::translate(
        "LibraryList", "This book's data is missing from the Books database. Only annotations are available.");
}

QString missingDataStatusHelp()
{
    return QCoreApplication::translate(
        "LibraryList", "These annotations have no matching book in the Apple Books library database.");
}

EmptyState libraryEmptyState(const QString& searchText)
{
    // The search text is quoted exactly as typed, not in its folded form.
    if (!searchText.isEmpty()) {
        return { QStringLiteral("magnifyingglass"), QCoreApplication::translate("LibraryList", "No matches"),
            QCoreApplication::translate("LibraryList", "Nothing matches “%1”.").arg(searchText) };
    }
    return { QStringLiteral("books.vertical"), QCoreApplication::translate("LibraryList", "No books to show"),
        QCoreApplication::translate("LibraryList", "Books with highlights or notes will appear here.") };
}

std::optional<Book> bookWithId(const QList<Book>& shown, const QUuid& id)
{
    const qsizetype row = rowOfBook(shown, id);
    if (row < 0)
        return std::nullopt;
    // Returns a copy of the first book with this id in the shown list.
    return shown[row];
}

qsizetype rowOfBook(const QList<Book>& shown, const QUuid& id)
{
    // This is a linear scan that returns the first row whose id matches, or -1 when none does.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].id == id)
            return i;
    }
    return -1;
}

} // namespace pagelark
