/*
 * The model behind the annotation pane. It holds one book and maps each view row to a position in
 * that book's annotation list. Every filter, sort, locale or copied-set change ends in recompute:
 * it asks filteredAnnotationPositions, through the current AnnotationListIndex, for the target
 * rows, hands them to applyRows, and then refreshes the export scopes. Selection is kept as whole
 * annotation values, apart from the rows shown. A connected AppleBooksDatabase drives refreshes:
 * bookRefreshed reaches finishRefresh, which swaps in the fresh annotations without changing the
 * book's identity, and a single-shot timer clears the resulting message.
 */
#include "browse/annotation_list_model.h"

#include "browse/library_list.h"
#include "metadata/chapter_table_cache.h"
#include "store/apple_books_database.h"

#include <QCoreApplication>

#include <set>

namespace pagelark {

// Starts with no book. The index covers the default book's annotations, and the date context reads
// the real clock until a provider is set.
AnnotationListModel::AnnotationListModel(QObject* parent)
    : PositionListModel(parent)
    , m_index(std::make_unique<AnnotationListIndex>(m_book.annotations, m_text))
    , m_dateContext(&DateContext::current)
{
    // Its cards are costly to build: rows that come into view rebind the cards already there.
    m_addsRowsInPlace = true;
    // The type options are filled per book from m_kinds, while date ranges and sorts come straight
    // from their enums.
    m_typeOptions = new OptionListModel(this);
    m_dateRangeOptions = OptionListModel::of<DateRange>(this);
    m_sortOptions = OptionListModel::of<AnnotationSortOption>(this);
    // m_kinds is still empty here, so the type list offers only the "All Types" entry.
    updateTypeOptions();
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(3000);
    // A refresh message clears itself 3000 ms after it is shown.
    connect(&m_messageTimer, &QTimer::timeout, this, [this] { setRefreshMessage(QString()); });
    // Gives updateScopes a value to compare against, so exportScopesChanged fires only on a real
    // change.
    m_scopes = exportScopes(0, 0, false, 0);
}

AnnotationListModel::~AnnotationListModel() = default;

QVariant AnnotationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Rows are positions in m_book.annotations, in display order, not the annotations themselves.
    const Annotation& a = m_book.annotations[m_rows[index.row()]];
    switch (role) {
    case NumberRole:
        // The 1-based row, so it shifts whenever the rows change; recompute re-announces
        // NumberRole for that reason.
        return index.row() + 1;
    case IdRole:
        return a.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case TypeNameRole:
        return typeLabel(a.type);
    case KindRole:
        return qlonglong(a.type);
    case SelectedTextRole:
        return a.selectedText ? QVariant(*a.selectedText) : QVariant();
    case NoteRole:
        return a.note ? QVariant(*a.note) : QVariant();
    case WordCountRole:
        return wordCount(a);
    case CreationDateRole:
        return a.creationDate ? QVariant(dateFromAppleSeconds(*a.creationDate)) : QVariant();
    case ColorIndexRole:
        return a.colorIndex ? QVariant(qlonglong(*a.colorIndex)) : QVariant();
    case HighlightColorRole: {
        const std::optional<NamedColor> color = highlightColor(a);
        // -1 stands for no highlight colour, so the view always receives an int.
        return color ? int(*color) : -1;
    }
    case UuidRole:
        return a.annotationUuid ? QVariant(*a.annotationUuid) : QVariant();
    case IsSelectedRole:
        // Selection is by whole value, so an annotation replaced by a refresh no longer counts as
        // selected.
        return m_selection.contains(a);
    case ChapterRole:
        return a.chapter ? QVariant(*a.chapter) : QVariant();
    case RemovedSinceRole:
        return a.removedSince ? QVariant(*a.removedSince) : QVariant();
    case SectionRole:
        // Sections exist only in reading order; setAnnotationSort re-announces SectionRole when
        // the sort switches into or out of it.
        return m_sort == AnnotationSortOption::ReadingOrder ? a.chapter.value_or(QString()) : QString();
    case IsCopiedRole:
        // An annotation without a uuid is never counted as copied.
        return a.annotationUuid && m_copied.contains(*a.annotationUuid);
    default:
        return {};
    }
}

QHash<int, QByteArray> AnnotationListModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { NumberRole, "number" },
        { IdRole, "annotationId" },
        { TypeNameRole, "typeName" },
        { KindRole, "kind" },
        { SelectedTextRole, "selectedText" },
        { NoteRole, "note" },
        { WordCountRole, "wordCount" },
        { CreationDateRole, "creationDate" },
        { ColorIndexRole, "colorIndex" },
        { HighlightColorRole, "highlightColor" },
        { UuidRole, "uuid" },
        { IsSelectedRole, "isSelected" },
        { ChapterRole, "chapter" },
        { RemovedSinceRole, "removedSince" },
        { SectionRole, "section" },
        { IsCopiedRole, "isCopied" },
    };
}

void AnnotationListModel::setBook(const Book& book)
{
    // The same book id (as finishRefresh passes) keeps the filters, selection and message; another
    // book starts clean, except for its stored hide-copied preference, which is read per asset id.
    const bool anotherBook = !m_hasBook || book.id != m_book.id;
    if (anotherBook) {
        m_filter = AnnotationFilter();
        m_filter.hideCopiedHighlights = m_loadHideCopied ? m_loadHideCopied(book.assetId) : false;
        m_selection.clear();
        m_messageTimer.stop();
        m_refreshMessage.clear();
    }
    beginResetModel();
    m_book = book;
    // Chapters are resolved before the index is made, since the index keeps its own list of the
    // annotations.
    if (m_chapterTables)
        resolveChapters(m_book, *m_chapterTables);
    m_hasBook = true;
    m_tally = tally(m_book.annotations);
    m_kinds = pagelark::availableKinds(m_book.annotations);
    updateTypeOptions();
    // A fresh index is needed because the old one's tables and orders refer to the previous
    // annotation positions.
    m_index = std::make_unique<AnnotationListIndex>(m_book.annotations, m_text, m_searchIgnoresAccents);
    // Rows are computed inside the reset, so no per-row signals are emitted.
    m_rows = targetRows();
    endResetModel();

    // These three signals go out only when the values they cover were reset above.
    if (anotherBook) {
        emit filterChanged();
        emit selectionChanged();
        emit refreshStateChanged();
    }
    emit bookChanged();
    emit listChanged();
    updateScopes();
}

const Annotation& AnnotationListModel::annotationAt(int row) const
{
    // The caller must pass a visible row; release builds do not check.
    Q_ASSERT(row >= 0 && row < m_rows.size());
    return m_book.annotations[m_rows[row]];
}

void AnnotationListModel::setSearchIgnoresAccents(bool ignore)
{
    if (ignore == m_searchIgnoresAccents)
        return;
    m_searchIgnoresAccents = ignore;
    // Accent folding is fixed when an index is built, so a new one is made.
    m_index = std::make_unique<AnnotationListIndex>(m_book.annotations, m_text, ignore);
    emit searchIgnoresAccentsChanged();
    recompute();
}

// A linear scan over the visible rows; -1 when the annotation is filtered out or absent.
int AnnotationListModel::rowOfAnnotation(const QUuid& id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_book.annotations[m_rows[row]].id == id)
            return row;
    }
    return -1;
}

QList<Annotation> AnnotationListModel::filteredAnnotations() const
{
    QList<Annotation> shown;
    shown.reserve(m_rows.size());
    for (const qsizetype p : m_rows)
        shown.append(m_book.annotations[p]);
    return shown;
}

QList<Annotation> AnnotationListModel::annotationsForScope(ExportScope scope) const
{
    switch (scope) {
    case ExportScope::All:
        return m_book.annotations;
    case ExportScope::Filtered:
        return filteredAnnotations();
    case ExportScope::Selected:
        // The selection may include annotations the filters currently hide.
        return orderedSelection(m_selection, m_book.annotations);
    }
    return {};
}

void AnnotationListModel::setCopiedUuids(const QSet<QString>& copied)
{
    if (copied == m_copied)
        return;
    m_copied = copied;
    // Copied state shows on every row. The rows themselves change only when copied highlights are
    // hidden.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { IsCopiedRole });
    if (m_filter.hideCopiedHighlights)
        recompute();
}

void AnnotationListModel::setHideCopiedPreference(
    std::function<bool(const QString&)> load, std::function<void(bool, const QString&)> store)
{
    // Either function may be empty; callers check before using it.
    m_loadHideCopied = std::move(load);
    m_storeHideCopied = std::move(store);
}

void AnnotationListModel::setDateContextProvider(std::function<DateContext()> provider)
{
    m_dateContext = std::move(provider);
    // Date ranges depend on "now", so the rows are recomputed at once.
    recompute();
}

void AnnotationListModel::setLocale(const QLocale& locale)
{
    m_text = LocalizedText(locale);
    // The old index built its tables with the previous text, so it is replaced for the new locale.
    m_index = std::make_unique<AnnotationListIndex>(m_book.annotations, m_text, m_searchIgnoresAccents);
    recompute();
}

void AnnotationListModel::setLibraryStore(AppleBooksDatabase* store)
{
    if (store == m_store)
        return;
    // Drops every connection from the old store to this model.
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (store) {
        // A refresh starting for the shown book clears any leftover message.
        connect(store, &AppleBooksDatabase::bookRefreshStarted, this, [this](const QString& assetId) {
            if (!m_hasBook || assetId != m_book.assetId)
                return;
            m_refreshMessage.clear();
            m_messageTimer.stop();
            emit refreshStateChanged();
        });
        connect(store, &AppleBooksDatabase::bookRefreshed, this,
            [this](const QString& assetId, bool ok) { finishRefresh(assetId, ok); });
    }
    // canRefresh and isRefreshing depend on whether a store is set.
    emit refreshStateChanged();
}

bool AnnotationListModel::canRefresh() const
{
    return m_hasBook && m_store;
}

bool AnnotationListModel::isRefreshing() const
{
    return m_hasBook && m_store && m_store->isRefreshingBook(m_book.assetId);
}

QString AnnotationListModel::displayTitle() const
{
    return pagelark::displayTitle(m_book);
}

QString AnnotationListModel::displayAuthor() const
{
    return pagelark::displayAuthor(m_book);
}

QVariantList AnnotationListModel::headerMetricList() const
{
    QVariantList list;
    for (const HeaderMetric& metric : headerMetrics(m_tally)) {
        list.append(QVariantMap {
            { QStringLiteral("count"), metric.count },
            { QStringLiteral("label"), metric.label },
            { QStringLiteral("dot"), metric.dot ? colorName(*metric.dot) : QString() },
            { QStringLiteral("key"), metric.key },
        });
    }
    return list;
}

QVariantList AnnotationListModel::kindStyleList() const
{
    // One entry per distinct (kind, colour index) pair, in the book's order. For example, three
    // yellow highlights and one note give two entries.
    std::set<std::pair<std::int64_t, std::optional<std::int64_t>>> seen;
    QVariantList list;
    for (const Annotation& a : m_book.annotations) {
        if (seen.insert({ a.type, a.colorIndex }).second) {
            list.append(QVariantMap {
                { QStringLiteral("kind"), qlonglong(a.type) },
                { QStringLiteral("colorIndex"), a.colorIndex ? QVariant(qlonglong(*a.colorIndex)) : QVariant() },
            });
        }
    }
    return list;
}

void AnnotationListModel::setSearchText(const QString& text)
{
    // Each filter setter returns early when nothing changes, so no signal is sent and no recompute
    // runs.
    if (text == m_filter.searchText)
        return;
    m_filter.searchText = text;
    emit filterChanged();
    recompute();
}

void AnnotationListModel::setKindFilter(std::optional<std::int64_t> kind)
{
    if (kind == m_filter.kind)
        return;
    m_filter.kind = kind;
    emit filterChanged();
    recompute();
}

void AnnotationListModel::setAnnotationTypeValue(int value)
{
    // The AllTypes value means no kind filter; any other value is taken as a kind code.
    setKindFilter(value == int(AnnotationType::AllTypes) ? std::nullopt : std::optional<std::int64_t>(value));
}

void AnnotationListModel::updateTypeOptions()
{
    // The constant is only marked for translation, so it is translated here in the Labels context,
    // followed by one entry per kind present.
    QList<OptionListModel::Option> options { { int(AnnotationType::AllTypes),
        QCoreApplication::translate("Labels", allTypesEntry.toUtf8().constData()), {} } };
    for (const std::int64_t kind : m_kinds)
        options.append({ int(kind), typeLabel(kind), {} });
    m_typeOptions->setOptions(options);
}

void AnnotationListModel::setDateRange(DateRange range)
{
    // Values that the options list does not offer are ignored.
    if (range == m_filter.dateRange || !optionRowFor(range))
        return;
    m_filter.dateRange = range;
    emit filterChanged();
    recompute();
}

void AnnotationListModel::setHideCopiedHighlights(bool hide)
{
    if (hide == m_filter.hideCopiedHighlights)
        return;
    m_filter.hideCopiedHighlights = hide;
    // The preference is stored per asset, and only while a book is shown.
    if (m_hasBook && m_storeHideCopied)
        m_storeHideCopied(hide, m_book.assetId);
    emit filterChanged();
    recompute();
}

void AnnotationListModel::setViewingBackup(bool viewingBackup)
{
    if (viewingBackup == m_viewingBackup)
        return;
    m_viewingBackup = viewingBackup;
    emit showsRemovedFilterChanged();
    // The only-removed filter exists only for the backup, so leaving the backup drops it.
    if (!viewingBackup)
        setOnlyRemoved(false);
}

void AnnotationListModel::setOnlyRemoved(bool only)
{
    // The filter can be switched off at any time, but switched on only while viewing the backup.
    if (only == m_filter.onlyRemoved || (only && !m_viewingBackup))
        return;
    m_filter.onlyRemoved = only;
    emit filterChanged();
    recompute();
}

void AnnotationListModel::setAnnotationSort(AnnotationSortOption sort)
{
    if (sort == m_sort || !optionRowFor(sort))
        return;
    const bool sectionsChange
        = sort == AnnotationSortOption::ReadingOrder || m_sort == AnnotationSortOption::ReadingOrder;
    m_sort = sort;
    emit annotationSortChanged();
    recompute();
    // Sent after recompute, so the range covers the new rows.
    if (sectionsChange && !m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { SectionRole });
}

QString AnnotationListModel::emptyStateSymbol() const
{
    // Depends on whether the book has any annotations at all, not on how many are shown.
    return annotationEmptyState(!m_book.annotations.isEmpty()).symbol;
}

QString AnnotationListModel::emptyStateTitle() const
{
    return annotationEmptyState(!m_book.annotations.isEmpty()).title;
}

QString AnnotationListModel::emptyStateMessage() const
{
    return annotationEmptyState(!m_book.annotations.isEmpty()).message;
}

QVariantList AnnotationListModel::exportScopeList() const
{
    QVariantList list;
    for (const ExportScopeEntry& entry : m_scopes) {
        list.append(QVariantMap {
            { QStringLiteral("scope"), int(entry.scope) },
            { QStringLiteral("title"), entry.title },
            { QStringLiteral("count"), entry.count },
        });
    }
    return list;
}

void AnnotationListModel::toggleSelection(int row)
{
    // Out-of-range rows are ignored. Only the toggled row's IsSelectedRole is re-announced.
    if (row < 0 || row >= m_rows.size())
        return;
    pagelark::toggleSelection(m_selection, annotationAt(row));
    emit dataChanged(index(row), index(row), { IsSelectedRole });
    emit selectionChanged();
    updateScopes();
}

void AnnotationListModel::selectAll()
{
    // Replaces the selection with the shown rows, dropping selected annotations that are now
    // hidden.
    replaceSelection(selectAllOf(filteredAnnotations()));
}

void AnnotationListModel::selectNone()
{
    replaceSelection({});
}

void AnnotationListModel::selectHighlightsOnly()
{
    replaceSelection(highlightsOf(filteredAnnotations()));
}

void AnnotationListModel::selectNotesOnly()
{
    replaceSelection(notesOf(filteredAnnotations()));
}

void AnnotationListModel::deselectAll()
{
    replaceSelection({});
}

void AnnotationListModel::clearFilters()
{
    // The sort is left as it is. The stored hide-copied preference is rewritten only when it was
    // on.
    const bool hadHideCopied = m_filter.hideCopiedHighlights;
    m_filter.searchText.clear();
    m_filter.kind.reset();
    m_filter.dateRange = DateRange::AllTime;
    m_filter.hideCopiedHighlights = false;
    m_filter.onlyRemoved = false;
    if (hadHideCopied && m_hasBook && m_storeHideCopied)
        m_storeHideCopied(false, m_book.assetId);
    emit filterChanged();
    recompute();
}

void AnnotationListModel::replaceSelection(AnnotationSelection selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    // Any row may have gained or lost selection, so every row is re-announced.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { IsSelectedRole });
    emit selectionChanged();
    updateScopes();
}

QList<qsizetype> AnnotationListModel::targetRows() const
{
    // The cutoff is computed only for a bounded range. The clock falls back to the current one
    // when the provider is empty.
    const std::optional<double> cutoff = m_filter.dateRange == DateRange::AllTime
        ? std::nullopt
        : dateRangeCutoff(m_filter.dateRange, m_dateContext ? m_dateContext() : DateContext::current());
    return filteredAnnotationPositions(*m_index, m_filter, cutoff, m_copied, m_sort);
}

void AnnotationListModel::recompute()
{
    // When applyRows reports a change, the row numbers may have shifted and the list is announced.
    if (applyRows(targetRows(), m_book.annotations.size())) {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), { NumberRole });
        emit listChanged();
    }
    // Runs even when the rows are unchanged, because filtersActive or the counts in the titles may
    // still differ.
    updateScopes();
}

void AnnotationListModel::updateScopes()
{
    const QList<ExportScopeEntry> scopes
        = exportScopes(totalCount(), filteredCount(), filtersActive(), selectedCount());
    if (scopes != m_scopes) {
        m_scopes = scopes;
        emit exportScopesChanged();
    }
}

void AnnotationListModel::setRefreshMessage(const QString& message)
{
    // Each non-empty message restarts the three seconds, even when the text repeats; an empty one
    // stops the timer.
    if (message.isEmpty())
        m_messageTimer.stop();
    else
        m_messageTimer.start();
    if (message == m_refreshMessage)
        return;
    m_refreshMessage = message;
    emit refreshStateChanged();
}

void AnnotationListModel::finishRefresh(const QString& assetId, bool ok)
{
    if (!m_hasBook || assetId != m_book.assetId)
        return; // the store has it; the pane shows another book
    if (ok) {
        // The shown book keeps its identity (and so the pane its filters and selection).
        for (const Book& book : m_store->books()) {
            if (book.assetId == assetId) {
                // Copies the shown book with only its annotations replaced, so setBook treats it
                // as the same book.
                Book refreshed = m_book;
                refreshed.annotations = book.annotations;
                setBook(refreshed);
                break;
            }
        }
    }
    // Counts the annotations after setBook, so a successful refresh reports the new total.
    setRefreshMessage(ok ? refreshSucceededMessage(int(m_book.annotations.size())) : refreshFailedMessage());
    // Sent even when the message did not change, since isRefreshing has just become false.
    emit refreshStateChanged();
    emit refreshFinished(ok);
}

} // namespace pagelark
