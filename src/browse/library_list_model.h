/*
 * Declares the sidebar's list model: a PositionListModel whose rows point into its own list of the
 * store's books, with QML properties for the filter controls, the genre and sort menus, the status
 * line, the empty state and the selection. setBooks, setLocale and the filter setters recompute
 * the rows and then the derived state. The status and empty-state getters only read values cached
 * by the last update. The selection is kept as a book copy and resolved to a row by id after each
 * change.
 */
#pragma once

#include "browse/library_list.h"
#include "browse/localized_text.h"
#include "browse/position_list_model.h"
#include "library/book.h"
#include "platform/option_list_model.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace pagelark {

// The sidebar: the library's books filtered, searched and ordered, with everything a row, the
// controls, the status line and the empty state show. Filter changes update the rows in place
// (removals, a reorder, insertions) rather than resetting the list.
class LibraryListModel : public PositionListModel {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString selectedGenre READ selectedGenre WRITE setSelectedGenre NOTIFY selectedGenreChanged)
    Q_PROPERTY(
        pagelark::sort_options::BookSortOption sortOption READ sortOption WRITE setSortOption NOTIFY sortOptionChanged)
    Q_PROPERTY(pagelark::OptionListModel* sortOptions READ sortOptions CONSTANT)
    // "All Genres" and the library's genres, valued by the genre itself.
    Q_PROPERTY(pagelark::OptionListModel* genreOptions READ genreOptions CONSTANT)
    Q_PROPERTY(bool hideMissingBookData READ hideMissingBookData WRITE setHideMissingBookData NOTIFY
            hideMissingBookDataChanged)
    Q_PROPERTY(bool viewingBackup READ viewingBackup WRITE setViewingBackup NOTIFY statusChanged)
    Q_PROPERTY(QStringList availableGenres READ availableGenres NOTIFY availableGenresChanged)
    Q_PROPERTY(bool showsGenreFilter READ showsGenreFilter NOTIFY availableGenresChanged)
    Q_PROPERTY(bool genreFilterActive READ genreFilterActive NOTIFY selectedGenreChanged)
    Q_PROPERTY(int bookCount READ bookCount NOTIFY statusChanged)
    Q_PROPERTY(QString bookCountLabel READ bookCountLabel NOTIFY statusChanged)
    Q_PROPERTY(int annotationCount READ annotationCount NOTIFY statusChanged)
    Q_PROPERTY(QString annotationCountLabel READ annotationCountLabel NOTIFY statusChanged)
    Q_PROPERTY(QString backupNoticeText READ backupNoticeText NOTIFY statusChanged)
    Q_PROPERTY(QString backupNoticeSymbol READ backupNoticeSymbol NOTIFY statusChanged)
    Q_PROPERTY(int missingDataCount READ missingDataCount NOTIFY statusChanged)
    Q_PROPERTY(QString missingDataText READ missingDataText NOTIFY statusChanged)
    Q_PROPERTY(QString missingDataSymbol READ missingDataSymbol NOTIFY statusChanged)
    Q_PROPERTY(QString missingDataHelp READ missingDataHelp CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY statusChanged)
    Q_PROPERTY(QString emptyStateSymbol READ emptyStateSymbol NOTIFY emptyStateChanged)
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle NOTIFY emptyStateChanged)
    Q_PROPERTY(QString emptyStateMessage READ emptyStateMessage NOTIFY emptyStateChanged)
    Q_PROPERTY(bool hasSelectedBook READ hasSelectedBook NOTIFY selectedBookChanged)
    Q_PROPERTY(QString selectedBookId READ selectedBookId NOTIFY selectedBookChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)

public:
    // Custom roles start after Qt::UserRole and run in sequence. QML reaches them through the
    // names in roleNames, and each one needs a case in data to return anything.
    enum Role {
        IdRole = Qt::UserRole + 1,
        AssetIdRole,
        TitleRole,
        AuthorRole,
        DisplayTitleRole,
        DisplayAuthorRole,
        GenreRole,
        SummaryRole,
        AnnotationCountRole,
        TotalWordsRole,
        LatestAnnotationDateRole,
        IsMissingBookDataRole,
        IsSelectedRole,
    };
    Q_ENUM(Role)

    explicit LibraryListModel(QObject* parent = nullptr);
    ~LibraryListModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The library store's books, in the store's order.
    void setBooks(QList<Book> books);
    // A reference into the model's own list; setBooks replaces that list, so the reference must
    // not be held across a call to it.
    const QList<Book>& books() const { return m_books; }
    // The shown books in display order (what the multi-book export is given).
    QList<Book> filteredBooks() const;
    // Every book the sidebar could show (search and genre aside), in its current sort.
    QStringList assetIdsInSortOrder() const;
    // Takes a display row, not a position in books(); a row out of range is caught only by a
    // debug-build assertion.
    const Book& bookAt(int row) const;
    // Returns -1 when the id is unknown or its book is filtered out.
    Q_INVOKABLE int rowOfBook(const QString& id) const;
    int rowOfBook(const QUuid& id) const;

    // Rebuilds the per-book cache and refilters, since the cached folded titles and collation keys
    // depend on the locale's text.
    void setLocale(const QLocale& locale);

    QString searchText() const { return m_filter.searchText; }
    // Each filter setter ignores an unchanged value; otherwise it emits its own signal, then
    // recomputes the rows, the selected row and the status.
    void setSearchText(const QString& text);
    QString selectedGenre() const { return m_filter.selectedGenre; }
    void setSelectedGenre(const QString& genre);
    BookSortOption sortOption() const { return m_filter.sortOption; }
    // A value that names no order (QML passes numbers) is ignored.
    void setSortOption(BookSortOption option);
    OptionListModel* sortOptions() const { return m_sortOptions; }
    OptionListModel* genreOptions() const { return m_genreOptions; }
    bool hideMissingBookData() const { return m_filter.hideMissingBookData; }
    void setHideMissingBookData(bool hide);
    bool viewingBackup() const { return m_viewingBackup; }
    // Affects only the status line.
    void setViewingBackup(bool backup);

    // Starts as just "All Genres"; setBooks replaces it with the library's list.
    QStringList availableGenres() const { return m_genres; }
    bool showsGenreFilter() const { return pagelark::showsGenreFilter(m_genres); }
    // Compares against the untranslated entry, which is the value the genre options carry.
    bool genreFilterActive() const { return m_filter.selectedGenre != allGenresEntry; }

    // These read the status line cached by updateStatus, so they change only together with
    // statusChanged.
    int bookCount() const { return m_status.bookCount; }
    QString bookCountLabel() const { return m_status.bookLabel; }
    int annotationCount() const { return m_status.annotationCount; }
    QString annotationCountLabel() const { return m_status.annotationLabel; }
    QString backupNoticeText() const { return m_status.backupNotice; }
    QString backupNoticeSymbol() const { return m_status.backupSymbol; }
    int missingDataCount() const { return m_status.missingDataCount; }
    QString missingDataText() const { return m_status.missingDataText; }
    QString missingDataSymbol() const { return m_status.missingDataSymbol; }
    QString missingDataHelp() const { return missingDataStatusHelp(); }
    // Reads the rows directly, not the cached status.
    bool isEmpty() const { return m_rows.isEmpty(); }
    QString emptyStateSymbol() const { return m_emptyState.symbol; }
    QString emptyStateTitle() const { return m_emptyState.title; }
    QString emptyStateMessage() const { return m_emptyState.message; }

    // The selected book is a copy: it stays selected when a filter hides it or a reload gives
    // the books new identities (then no row shows it).
    const std::optional<Book>& selectedBook() const { return m_selectedBook; }
    bool hasSelectedBook() const { return m_selectedBook.has_value(); }
    QString selectedBookId() const;
    int selectedRow() const { return m_selectedRow; }
    // Selects the book shown at a row, or clears the selection for any row outside the list.
    Q_INVOKABLE void selectRow(int row);
    // An id that no row shows resolves to -1 and so clears the selection.
    Q_INVOKABLE void selectBookWithId(const QString& id);
    Q_INVOKABLE void clearSelection();

signals:
    void searchTextChanged();
    void selectedGenreChanged();
    void sortOptionChanged();
    void hideMissingBookDataChanged();
    void availableGenresChanged();
    // Also serves as the notification for viewingBackup, isEmpty and the counts.
    void statusChanged();
    void emptyStateChanged();
    void selectedBookChanged();
    // Fires only when the row index changes, not when the same row comes to hold another copy.
    void selectedRowChanged();

private:
    // Refilters with the current index and filter, then updates the selected row and the status,
    // in that order.
    void recompute();
    void updateSelectedRow();
    void updateStatus();
    void updateGenreOptions();

    // Must stay declared before m_text and m_index, because the index holds references to this
    // list and to m_text.
    QList<Book> m_books;
    // Maps an id to its position in m_books, keeping the first position for a repeated id;
    // rowOfBook looks here before searching the rows.
    QHash<QUuid, qsizetype> m_positionOfId;
    LocalizedText m_text;
    // Rebuilt, never updated, whenever m_books or m_text is replaced.
    std::unique_ptr<BookListIndex> m_index;
    BookFilter m_filter;
    bool m_viewingBackup = false;
    QStringList m_genres { allGenresEntry };
    OptionListModel* m_sortOptions;
    OptionListModel* m_genreOptions;
    // The last values sent, kept for comparison so that statusChanged and emptyStateChanged fire
    // only on a difference.
    LibraryStatusLine m_status;
    EmptyState m_emptyState;
    std::optional<Book> m_selectedBook;
    // -1 when nothing is selected or when the selected book is not shown.
    int m_selectedRow = -1;
};

} // namespace pagelark
