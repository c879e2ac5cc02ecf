#pragma once

#include "browse/browse_options.h"
#include "browse/empty_state.h"
#include "browse/localized_text.h"
#include "library/book.h"

#include <QCollatorSortKey>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

namespace pagelark {

// A filter value, kept in English and compared as such; translated where it is shown.
inline const QString allGenresEntry = QStringLiteral(QT_TRANSLATE_NOOP("Labels", "All Genres"));

QString displayTitle(const Book& book);
QString displayAuthor(const Book& book);

// Per-book values the filters and orders need, each computed at most once for the lifetime of
// the index (lazily, so a recompute pays only for what it uses). The books must outlive it.
class BookListIndex {
public:
    BookListIndex(const QList<Book>& books, const LocalizedText& text);

    const QList<Book>& books() const { return m_books; }
    qsizetype size() const { return m_books.size(); }

    std::optional<double> latestDate(qsizetype i) const;
    int annotationCount(qsizetype i) const { return m_books[i].annotationCount(); }
    int wordTotal(qsizetype i) const;
    const QString& foldedTitle(qsizetype i) const;
    const QString& foldedAuthor(qsizetype i) const;
    const QCollatorSortKey& titleKey(qsizetype i) const;
    const QCollatorSortKey& authorKey(qsizetype i) const;
    const LocalizedText& text() const { return m_text; }

private:
    const QList<Book>& m_books;
    const LocalizedText& m_text;
    mutable std::vector<std::optional<std::optional<double>>> m_latest;
    mutable std::vector<int> m_words; // -1 until computed
    mutable std::vector<std::optional<QString>> m_foldedTitle, m_foldedAuthor;
    mutable std::vector<std::optional<QCollatorSortKey>> m_titleKey, m_authorKey;
};

struct BookFilter {
    bool hideMissingBookData = false;
    QString selectedGenre = allGenresEntry;
    QString searchText;
    BookSortOption sortOption = BookSortOption::MostRecent;
};

// Positions in `index.books()` of the books the sidebar shows, in display order.
QList<qsizetype> filteredBookPositions(const BookListIndex& index, const BookFilter& filter);

QList<Book> filteredBooks(const QList<Book>& books, bool hideMissingBookData, const QString& selectedGenre,
    const QString& searchText, BookSortOption sortOption, const QLocale& locale = QLocale());

// "All Genres" followed by every non-empty genre of `books`, in code-point order.
QStringList availableGenres(const QList<Book>& books);
// The genre menu is worth showing only when there is a genre to pick.
inline bool showsGenreFilter(const QStringList& genres)
{
    return genres.size() >= 2;
}

// "1 highlight", "3 highlights": a count with its noun, in the user's language.
QString highlightCountText(int count);
QString noteCountText(int count);
QString annotationCountText(int count);
QString bookCountText(int count);

// "19 highlights · 3 notes · European History"
QString rowSummary(const Book& book);

QString missingBookDataHelp();
QString missingDataStatusHelp();

// The lines under the sidebar list.
struct LibraryStatusLine {
    int bookCount = 0;
    QString bookLabel; // "book" / "books"
    int annotationCount = 0;
    QString annotationLabel; // always "annotations"
    QString backupNotice; // empty unless viewing the backup
    QString backupSymbol;
    int missingDataCount = 0; // placeholder books in the whole library
    QString missingDataText; // empty when there are none
    QString missingDataSymbol;

    bool operator==(const LibraryStatusLine&) const = default;
};

LibraryStatusLine libraryStatusLine(int filteredBookCount, int filteredAnnotationCount, int placeholderCount,
    bool hideMissingBookData, bool viewingBackup);
LibraryStatusLine libraryStatusLine(
    const QList<Book>& allBooks, const QList<Book>& filtered, bool hideMissingBookData, bool viewingBackup);

EmptyState libraryEmptyState(const QString& searchText);

// Selection by identity: the first shown book with this id, or none.
std::optional<Book> bookWithId(const QList<Book>& shown, const QUuid& id);
// The row showing the selected book, or -1.
qsizetype rowOfBook(const QList<Book>& shown, const QUuid& id);

} // namespace pagelark
