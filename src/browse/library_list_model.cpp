/*
 * Keeps the sidebar's rows as positions into m_books, chosen and ordered by filteredBookPositions
 * over a BookListIndex that caches per-book values for m_books under m_text. Every change to the
 * books, locale or filter ends the same way. First the rows are recomputed, by a reset or by
 * applyRows. Then updateSelectedRow matches the copied selection back to a row by id, and
 * updateStatus refreshes the status line and empty state, each signal firing only on a real
 * change. Whenever m_books or m_text is replaced, m_index is rebuilt first, because its cached
 * values describe the old ones.
 */
#include "browse/library_list_model.h"

#include <QCoreApplication>

#include <algorithm>

namespace pagelark {

LibraryListModel::LibraryListModel(QObject* parent)
    : PositionListModel(parent)
    , m_index(std::make_unique<BookListIndex>(m_books, m_text))
{
    m_sortOptions = OptionListModel::of<BookSortOption>(this);
    m_genreOptions = new OptionListModel(this);
    // m_genres starts as just "All Genres", so the genre menu starts with that one entry and
    // showsGenreFilter stays false until books bring a genre.
    updateGenreOptions();
    updateStatus();
}

void LibraryListModel::updateGenreOptions()
{
    QList<OptionListModel::Option> options;
    // Each option's value is the genre as stored, so picking "All Genres" passes the English entry
    // straight to setSelectedGenre; only its label is translated.
    for (const QString& genre : std::as_const(m_genres))
        options.append({ genre,
            genre == allGenresEntry ? QCoreApplication::translate("Labels", allGenresEntry.toUtf8().constData())
                                    : genre,
            {} });
    m_genreOptions->setOptions(options);
}

LibraryListModel::~LibraryListModel() = default;

QVariant LibraryListModel::data(const QModelIndex& index, int role) const
{
    // Rows are flat: an index with a parent, or one past m_rows, gives an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // m_rows maps a display row to a position in m_books; for example, row 2 showing position 7
    // reads m_books[7].
    const qsizetype position = m_rows[index.row()];
    const Book& book = m_books[position];
    switch (role) {
    case Qt::DisplayRole:
    case DisplayTitleRole:
        return displayTitle(book);
    case IdRole:
        return book.id.toString(QUuid::WithoutBraces);
    case AssetIdRole:
        return book.assetId;
    case TitleRole:
        return book.title;
    case AuthorRole:
        return book.author;
    case DisplayAuthorRole:
        return displayAuthor(book);
    case GenreRole:
        // A book without a genre gives a null QVariant rather than an empty string.
        return book.genre ? QVariant(*book.genre) : QVariant();
    case SummaryRole:
        return rowSummary(book);
    case AnnotationCountRole:
        return book.annotationCount();
    case TotalWordsRole:
        return m_index->wordTotal(position);
    case LatestAnnotationDateRole: {
        const std::optional<double> latest = m_index->latestDate(position);
        // A book with no annotation date gives a null QVariant; otherwise the value is turned into
        // a date through dateFromAppleSeconds.
        return latest ? QVariant(dateFromAppleSeconds(*latest)) : QVariant();
    }
    case IsMissingBookDataRole:
        return book.isPlaceholder();
    case IsSelectedRole:
        // Compared by id against the copy, so a reloaded book with the same id shows as selected
        // even though the copy holds its old fields.
        return m_selectedBook && m_selectedBook->id == book.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryListModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { IdRole, "bookId" },
        { AssetIdRole, "assetId" },
        { TitleRole, "title" },
        { AuthorRole, "author" },
        { DisplayTitleRole, "displayTitle" },
        { DisplayAuthorRole, "displayAuthor" },
        { GenreRole, "genre" },
        { SummaryRole, "summary" },
        { AnnotationCountRole, "annotationCount" },
        { TotalWordsRole, "totalWords" },
        { LatestAnnotationDateRole, "latestAnnotationDate" },
        { IsMissingBookDataRole, "isMissingBookData" },
        { IsSelectedRole, "isSelected" },
    };
}

void LibraryListModel::setBooks(QList<Book> books)
{
    // Read only through const access: the list is shared with the store's, and a non-const
    // index would copy all of it.
    const QList<Book>& incoming = books;
    const QList<Book>& current = m_books;
    // Holds the first position of each incoming id; a repeated id only clears uniqueIds and keeps
    // that first position.
    QHash<QUuid, qsizetype> positionOfId;
    positionOfId.reserve(books.size());
    bool uniqueIds = true;
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (positionOfId.contains(incoming[i].id))
            uniqueIds = false;
        else
            positionOfId.insert(incoming[i].id, i);
    }

    // Counts the shown rows whose book id is still present; for example, 3 of 5 rows surviving
    // takes the in-place path, while 0 of 5 resets.
    qsizetype survivors = 0;
    for (const qsizetype p : std::as_const(m_rows))
        survivors += positionOfId.contains(current[p].id) ? 1 : 0;

    if (!uniqueIds || survivors == 0) {
        // A fresh load: every book has a new identity, nothing on screen carries over.
        beginResetModel();
        m_books = std::move(books);
        m_positionOfId = std::move(positionOfId);
        m_index = std::make_unique<BookListIndex>(m_books, m_text);
        m_rows = filteredBookPositions(*m_index, m_filter);
        endResetModel();
    } else {
        // The same books again, some changed (a refreshed book written back): keep the rows.
        for (qsizetype i = m_rows.size() - 1; i >= 0;) {
            if (positionOfId.contains(current[m_rows[i]].id)) {
                --i;
                continue;
            }
            qsizetype first = i;
            while (first > 0 && !positionOfId.contains(current[m_rows[first - 1]].id))
                --first;
            beginRemoveRows({}, int(first), int(i));
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }
        qsizetype firstChanged = -1;
        qsizetype lastChanged = -1;
        // Still reads the old list through current: each surviving row is compared with its
        // incoming book and repointed to the new position before m_books is replaced.
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            const Book& old = current[m_rows[row]];
            const qsizetype position = positionOfId.value(old.id);
            if (!(old == incoming[position])) {
                // Only the first and last changed rows are kept, so one dataChanged covers that
                // whole span, including any unchanged rows in between.
                firstChanged = firstChanged < 0 ? row : firstChanged;
                lastChanged = row;
            }
            m_rows[row] = position;
        }
        m_books = std::move(books);
        m_positionOfId = std::move(positionOfId);
        // Rebuilt because the old index's cached values belong to the replaced books.
        m_index = std::make_unique<BookListIndex>(m_books, m_text);
        if (firstChanged >= 0)
            emit dataChanged(index(int(firstChanged)), index(int(lastChanged)));
        // The surviving rows are then brought to the full filtered order for the new books.
        applyRows(filteredBookPositions(*m_index, m_filter), m_books.size());
    }

    // Genres come from all books, not just the shown ones; the option model and the signal follow
    // only when the list differs.
    const QStringList genres = pagelark::availableGenres(m_books);
    if (genres != m_genres) {
        m_genres = genres;
        updateGenreOptions();
        emit availableGenresChanged();
    }
    // Runs after the rows settle, because the selection may now sit on another row or on none.
    updateSelectedRow();
    updateStatus();
}

QList<Book> LibraryListModel::filteredBooks() const
{
    QList<Book> shown;
    shown.reserve(m_rows.size());
    for (const qsizetype p : m_rows)
        shown.append(m_books[p]);
    return shown;
}

const Book& LibraryListModel::bookAt(int row) const
{
    // Checked only in debug builds; callers must pass a row below m_rows.size().
    Q_ASSERT(row >= 0 && row < m_rows.size());
    return m_books[m_rows[row]];
}

int LibraryListModel::rowOfBook(const QString& id) const
{
    return rowOfBook(QUuid::fromString(id));
}

int LibraryListModel::rowOfBook(const QUuid& id) const
{
    const auto found = m_positionOfId.constFind(id);
    if (found == m_positionOfId.constEnd())
        return -1;
    // Returns -1 both for an unknown id and for a known book the filter hides; indexOf is linear
    // in the number of shown rows.
    return int(m_rows.indexOf(*found));
}

void LibraryListModel::setLocale(const QLocale& locale)
{
    m_text = LocalizedText(locale);
    // The cached folded strings and collation keys were made under the old text, so the index is
    // rebuilt before the rows are refiltered; an unchanged locale is not detected.
    m_index = std::make_unique<BookListIndex>(m_books, m_text);
    recompute();
}

void LibraryListModel::setSearchText(const QString& text)
{
    if (text == m_filter.searchText)
        return;
    m_filter.searchText = text;
    emit searchTextChanged();
    recompute();
}

void LibraryListModel::setSelectedGenre(const QString& genre)
{
    if (genre == m_filter.selectedGenre)
        return;
    m_filter.selectedGenre = genre;
    emit selectedGenreChanged();
    recompute();
}

void LibraryListModel::setSortOption(BookSortOption option)
{
    // The check against the sort option list turns away values that name no order and leaves the
    // current sort in place.
    if (option == m_filter.sortOption || !optionRowFor(option))
        return;
    m_filter.sortOption = option;
    emit sortOptionChanged();
    recompute();
}

void LibraryListModel::setHideMissingBookData(bool hide)
{
    if (hide == m_filter.hideMissingBookData)
        return;
    m_filter.hideMissingBookData = hide;
    emit hideMissingBookDataChanged();
    recompute();
}

void LibraryListModel::setViewingBackup(bool backup)
{
    if (backup == m_viewingBackup)
        return;
    m_viewingBackup = backup;
    // Only the status line depends on this flag, so the rows and selection stay; the property is
    // notified through statusChanged, which updateStatus sends when the line differs.
    updateStatus();
}

QString LibraryListModel::selectedBookId() const
{
    return m_selectedBook ? m_selectedBook->id.toString(QUuid::WithoutBraces) : QString();
}

void LibraryListModel::selectRow(int row)
{
    // Taken before updateSelectedRow changes m_selectedRow, so the old row can be told to repaint.
    const int previous = m_selectedRow;
    if (row >= 0 && row < m_rows.size())
        m_selectedBook = bookAt(row);
    else
        m_selectedBook.reset();
    // Emitted even when the same book is chosen again.
    emit selectedBookChanged();
    updateSelectedRow();
    // When the old and new rows are the same, the single dataChanged below covers both.
    if (previous >= 0 && previous != m_selectedRow)
        emit dataChanged(index(previous), index(previous), { IsSelectedRole });
    if (m_selectedRow >= 0)
        emit dataChanged(index(m_selectedRow), index(m_selectedRow), { IsSelectedRole });
}

QStringList LibraryListModel::assetIdsInSortOrder() const
{
    // Search text and genre stay at their defaults (empty, All Genres), so only the hide flag and
    // the sort narrow and order the books.
    BookFilter all;
    all.hideMissingBookData = m_filter.hideMissingBookData;
    all.sortOption = m_filter.sortOption;
    QStringList ids;
    for (const qsizetype position : filteredBookPositions(*m_index, all))
        ids.append(m_books[position].assetId);
    return ids;
}

void LibraryListModel::selectBookWithId(const QString& id)
{
    selectRow(rowOfBook(id));
}

void LibraryListModel::clearSelection()
{
    selectRow(-1);
}

void LibraryListModel::recompute()
{
    applyRows(filteredBookPositions(*m_index, m_filter), m_books.size());
    // The selection is matched to a row only after the rows change, and the status comes last.
    updateSelectedRow();
    updateStatus();
}

void LibraryListModel::updateSelectedRow()
{
    // A selected book that is no longer shown gets -1 here while staying selected.
    const int row = m_selectedBook ? rowOfBook(m_selectedBook->id) : -1;
    if (row != m_selectedRow) {
        m_selectedRow = row;
        emit selectedRowChanged();
    }
}

void LibraryListModel::updateStatus()
{
    int annotations = 0;
    // Annotations are summed over the shown rows only, while placeholders are counted over the
    // whole library.
    for (const qsizetype p : std::as_const(m_rows))
        annotations += m_books.at(p).annotationCount();
    const int placeholders
        = int(std::count_if(m_books.cbegin(), m_books.cend(), [](const Book& b) { return b.isPlaceholder(); }));
    const LibraryStatusLine status = libraryStatusLine(
        int(m_rows.size()), annotations, placeholders, m_filter.hideMissingBookData, m_viewingBackup);
    if (!(status == m_status)) {
        m_status = status;
        emit statusChanged();
    }
    // The empty state depends only on the search text; it is rebuilt on every update but signalled
    // only when it changes.
    const EmptyState empty = libraryEmptyState(m_filter.searchText);
    if (!(empty == m_emptyState)) {
        m_emptyState = empty;
        emit emptyStateChanged();
    }
}

} // namespace pagelark
