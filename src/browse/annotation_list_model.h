#pragma once

#include "browse/annotation_list.h"
#include "browse/localized_text.h"
#include "browse/position_list_model.h"
#include "library/book.h"
#include "platform/option_list_model.h"
#include "platform/result.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace pagelark {

class AppleBooksDatabase;
class ChapterTableCache;

// The detail pane: one book's annotations filtered, ordered and numbered as cards, with the
// pane's filters, selection, header figures, bars, export scopes and the per-book refresh.
class AnnotationListModel : public PositionListModel {
    Q_OBJECT
    Q_PROPERTY(bool hasBook READ hasBook NOTIFY bookChanged)
    Q_PROPERTY(QString assetId READ assetId NOTIFY bookChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY bookChanged)
    Q_PROPERTY(QString displayAuthor READ displayAuthor NOTIFY bookChanged)
    Q_PROPERTY(QString genre READ genre NOTIFY bookChanged)
    Q_PROPERTY(bool showsGenre READ showsGenre NOTIFY bookChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY bookChanged)
    Q_PROPERTY(int highlightCount READ highlightCount NOTIFY bookChanged)
    Q_PROPERTY(int notesWithHighlightCount READ notesWithHighlightCount NOTIFY bookChanged)
    Q_PROPERTY(int noteCount READ noteCount NOTIFY bookChanged)
    Q_PROPERTY(int wordTotal READ wordTotal NOTIFY bookChanged)
    // The counts under the title, those above zero: each { count, label, dot (a colour name, empty
    // for the word total, which follows a divider), key }.
    Q_PROPERTY(QVariantList headerMetrics READ headerMetricList NOTIFY bookChanged)
    // Each distinct kind and highlight style in the book, as { kind, colorIndex } (colorIndex
    // undefined for none): every look a card's kind chip can take.
    Q_PROPERTY(QVariantList kindStyles READ kindStyleList NOTIFY bookChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterChanged)
    // A kind code, or AnnotationType::AllTypes.
    Q_PROPERTY(int annotationType READ annotationTypeValue WRITE setAnnotationTypeValue NOTIFY filterChanged)
    Q_PROPERTY(pagelark::filter_options::DateRange dateRange READ dateRange WRITE setDateRange NOTIFY filterChanged)
    Q_PROPERTY(bool hideCopiedHighlights READ hideCopiedHighlights WRITE setHideCopiedHighlights NOTIFY filterChanged)
    // "Removed from Apple Books": offered only while the library comes from the backup.
    Q_PROPERTY(bool showsRemovedFilter READ showsRemovedFilter NOTIFY showsRemovedFilterChanged)
    Q_PROPERTY(bool onlyRemoved READ onlyRemoved WRITE setOnlyRemoved NOTIFY filterChanged)
    Q_PROPERTY(bool searchIgnoresAccents READ searchIgnoresAccents WRITE setSearchIgnoresAccents NOTIFY
            searchIgnoresAccentsChanged)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY filterChanged)
    Q_PROPERTY(bool typeFilterActive READ typeFilterActive NOTIFY filterChanged)
    Q_PROPERTY(bool dateFilterActive READ dateFilterActive NOTIFY filterChanged)
    Q_PROPERTY(bool showsTypeFilter READ showsTypeFilter NOTIFY bookChanged)
    // The pickers' choices: the types this book holds, the date ranges, the orders.
    Q_PROPERTY(pagelark::OptionListModel* typeOptions READ typeOptions CONSTANT)
    Q_PROPERTY(pagelark::OptionListModel* dateRangeOptions READ dateRangeOptions CONSTANT)
    Q_PROPERTY(pagelark::OptionListModel* sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(pagelark::sort_options::AnnotationSortOption annotationSort READ annotationSort WRITE setAnnotationSort
            NOTIFY annotationSortChanged)

    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY listChanged)
    Q_PROPERTY(QString showingText READ showingText NOTIFY listChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listChanged)
    Q_PROPERTY(QString emptyStateSymbol READ emptyStateSymbol NOTIFY listChanged)
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle NOTIFY listChanged)
    Q_PROPERTY(QString emptyStateMessage READ emptyStateMessage NOTIFY listChanged)

    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList exportScopes READ exportScopeList NOTIFY exportScopesChanged)

    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY refreshStateChanged)
    Q_PROPERTY(QString refreshMessage READ refreshMessage NOTIFY refreshStateChanged)
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY refreshStateChanged)

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        IdRole,
        TypeNameRole,
        KindRole,
        SelectedTextRole,
        NoteRole,
        WordCountRole,
        CreationDateRole,
        ColorIndexRole,
        HighlightColorRole,
        UuidRole,
        IsSelectedRole,
        ChapterRole,
        RemovedSinceRole, // the date Apple Books was first found without it, else empty
        // The chapter heading the card's run when the pane is in reading order; empty otherwise.
        SectionRole,
        // Marked as copied (by its Apple Books UUID; one without a UUID never is).
        IsCopiedRole,
    };
    Q_ENUM(Role)

    explicit AnnotationListModel(QObject* parent = nullptr);
    ~AnnotationListModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Another book (by identity) resets the search, type and date filters, the selection and
    // the refresh message and loads the book's hide-copied preference; the order stays.
    void setBook(const Book& book);
    const Book& currentBook() const { return m_book; }
    bool hasBook() const { return m_hasBook; }
    const Annotation& annotationAt(int row) const;
    // The row showing the annotation with this id, or -1.
    int rowOfAnnotation(const QUuid& id) const;
    QList<Annotation> filteredAnnotations() const;
    QList<Annotation> annotationsForScope(ExportScope scope) const;

    void setCopiedUuids(const QSet<QString>& copied);
    void setHideCopiedPreference(
        std::function<bool(const QString& assetId)> load, std::function<void(bool, const QString& assetId)> store);
    void setDateContextProvider(std::function<DateContext()> provider);
    void setLocale(const QLocale& locale);
    // Where the shown book's chapters are named from; none leaves the loaded chapters as they are.
    void setChapterTables(ChapterTableCache* tables) { m_chapterTables = tables; }
    // The search compares as the library-wide search does ("cafe" finds "Café").
    bool searchIgnoresAccents() const { return m_searchIgnoresAccents; }
    void setSearchIgnoresAccents(bool ignore);
    // The store whose re-reads of the shown book the pane shows (its progress, its message and
    // the re-read annotations); none leaves the pane without a refresh.
    void setLibraryStore(AppleBooksDatabase* store);
    void setRefreshMessageDuration(int milliseconds) { m_messageTimer.setInterval(milliseconds); }
    int refreshMessageDuration() const { return m_messageTimer.interval(); }

    QString assetId() const { return m_book.assetId; }
    QString displayTitle() const;
    QString displayAuthor() const;
    QString genre() const { return m_book.genre.value_or(QString()); }
    bool showsGenre() const { return pagelark::showsGenre(m_book.genre); }
    int totalCount() const { return int(m_book.annotations.size()); }
    int highlightCount() const { return m_tally.highlights; }
    int notesWithHighlightCount() const { return m_tally.notesWithHighlight; }
    int noteCount() const { return m_tally.notes; }
    int wordTotal() const { return m_tally.words; }
    QVariantList headerMetricList() const;
    QVariantList kindStyleList() const;

    QString searchText() const { return m_filter.searchText; }
    void setSearchText(const QString& text);
    std::optional<std::int64_t> kindFilter() const { return m_filter.kind; }
    void setKindFilter(std::optional<std::int64_t> kind);
    int annotationTypeValue() const { return m_filter.kind ? int(*m_filter.kind) : int(AnnotationType::AllTypes); }
    void setAnnotationTypeValue(int value);
    DateRange dateRange() const { return m_filter.dateRange; }
    void setDateRange(DateRange range);
    bool hideCopiedHighlights() const { return m_filter.hideCopiedHighlights; }
    bool showsRemovedFilter() const { return m_viewingBackup; }
    // Leaving the backup also drops the filter: nothing live is ever marked removed.
    void setViewingBackup(bool viewingBackup);
    bool onlyRemoved() const { return m_filter.onlyRemoved; }
    void setOnlyRemoved(bool only);
    void setHideCopiedHighlights(bool hide);
    bool filtersActive() const { return pagelark::filtersActive(m_filter); }
    bool typeFilterActive() const { return m_filter.kind.has_value(); }
    bool dateFilterActive() const { return m_filter.dateRange != DateRange::AllTime; }
    const QList<std::int64_t>& availableKinds() const { return m_kinds; }
    bool showsTypeFilter() const { return pagelark::showsTypeFilter(m_kinds); }
    OptionListModel* typeOptions() const { return m_typeOptions; }
    OptionListModel* dateRangeOptions() const { return m_dateRangeOptions; }
    OptionListModel* sortOptions() const { return m_sortOptions; }
    AnnotationSortOption annotationSort() const { return m_sort; }
    // A value that names no order (QML passes numbers) is ignored.
    void setAnnotationSort(AnnotationSortOption sort);

    int filteredCount() const { return int(m_rows.size()); }
    QString showingText() const { return pagelark::showingText(filteredCount(), totalCount()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QString emptyStateSymbol() const;
    QString emptyStateTitle() const;
    QString emptyStateMessage() const;

    const AnnotationSelection& selection() const { return m_selection; }
    int selectedCount() const { return int(m_selection.size()); }
    bool hasSelection() const { return !m_selection.isEmpty(); }
    QString selectionText() const { return pagelark::selectionText(selectedCount()); }
    QVariantList exportScopeList() const;

    bool isRefreshing() const;
    QString refreshMessage() const { return m_refreshMessage; }
    bool canRefresh() const;

    Q_INVOKABLE void toggleSelection(int row);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE void selectHighlightsOnly();
    Q_INVOKABLE void selectNotesOnly();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void clearFilters();

signals:
    void bookChanged();
    void filterChanged();
    void showsRemovedFilterChanged();
    void annotationSortChanged();
    void listChanged();
    void selectionChanged();
    void exportScopesChanged();
    void refreshStateChanged();
    void searchIgnoresAccentsChanged();
    // The store has re-read the shown book, and the pane shows the result.
    void refreshFinished(bool succeeded);

private:
    QList<qsizetype> targetRows() const;
    void recompute();
    void updateScopes();
    void updateTypeOptions();
    void replaceSelection(AnnotationSelection selection);
    void setRefreshMessage(const QString& message);
    void finishRefresh(const QString& assetId, bool ok);

    Book m_book;
    bool m_hasBook = false;
    AnnotationTally m_tally;
    QList<std::int64_t> m_kinds;
    OptionListModel* m_typeOptions;
    OptionListModel* m_dateRangeOptions;
    OptionListModel* m_sortOptions;
    LocalizedText m_text;
    std::unique_ptr<AnnotationListIndex> m_index;
    AnnotationFilter m_filter;
    bool m_viewingBackup = false;
    AnnotationSortOption m_sort = AnnotationSortOption::DateNewest;
    QSet<QString> m_copied;
    AnnotationSelection m_selection;
    std::function<DateContext()> m_dateContext;
    std::function<bool(const QString&)> m_loadHideCopied;
    std::function<void(bool, const QString&)> m_storeHideCopied;
    QPointer<AppleBooksDatabase> m_store;
    QString m_refreshMessage;
    QTimer m_messageTimer;
    QList<ExportScopeEntry> m_scopes;
    ChapterTableCache* m_chapterTables = nullptr;
    bool m_searchIgnoresAccents = false;
};

} // namespace pagelark
