#include "browse/annotation_list.h"

#include "browse/search_folding.h"
#include "library/book.h"

#include <QCoreApplication>

#include <algorithm>

namespace pagelark {

QString displayName(AnnotationSortOption option)
{
    switch (option) {
    case AnnotationSortOption::dateNewest:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Date (Newest)"));
    case AnnotationSortOption::dateOldest:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Date (Oldest)"));
    case AnnotationSortOption::textAZ:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Text (A–Z)"));
    case AnnotationSortOption::textZA:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Text (Z–A)"));
    case AnnotationSortOption::readingOrder:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Reading Order"));
    }
    return {};
}

QString symbolName(AnnotationSortOption option)
{
    switch (option) {
    case AnnotationSortOption::dateNewest:
    case AnnotationSortOption::dateOldest:
        return QStringLiteral("clock");
    case AnnotationSortOption::textAZ:
    case AnnotationSortOption::textZA:
        return QStringLiteral("textformat");
    case AnnotationSortOption::readingOrder:
        return QStringLiteral("book");
    }
    return {};
}

QString caseName(AnnotationSortOption option)
{
    switch (option) {
    case AnnotationSortOption::dateNewest:
        return QStringLiteral("dateNewest");
    case AnnotationSortOption::dateOldest:
        return QStringLiteral("dateOldest");
    case AnnotationSortOption::textAZ:
        return QStringLiteral("textAZ");
    case AnnotationSortOption::textZA:
        return QStringLiteral("textZA");
    case AnnotationSortOption::readingOrder:
        return QStringLiteral("readingOrder");
    }
    return {};
}

std::optional<AnnotationSortOption> annotationSortOptionFromName(const QString& name)
{
    for (const AnnotationSortOption option : allAnnotationSortOptions) {
        if (name == displayName(option) || name == caseName(option))
            return option;
    }
    return std::nullopt;
}

QStringList dateRangeOptions()
{
    return { allTimeEntry, QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Last 7 Days")),
        QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Last 30 Days")),
        QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Last 3 Months")),
        QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Last Year")) };
}

DateContext DateContext::current()
{
    return { QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), QCalendar() };
}

std::optional<double> dateRangeCutoff(const QString& range, const DateContext& context)
{
    if (!context.now.isValid() || !context.timeZone.isValid() || !context.calendar.isValid())
        return std::nullopt;
    const QDateTime local = context.now.toTimeZone(context.timeZone);
    const QDate today = local.date();
    QDate start;
    if (range == QStringLiteral("Last 7 Days"))
        start = today.addDays(-7);
    else if (range == QStringLiteral("Last 30 Days"))
        start = today.addDays(-30);
    else if (range == QStringLiteral("Last 3 Months"))
        start = today.addMonths(-3, context.calendar);
    else if (range == QStringLiteral("Last Year"))
        start = today.addYears(-1, context.calendar);
    else
        return std::nullopt;
    if (!start.isValid())
        return std::nullopt;
    // Moving by whole days keeps the wall-clock time across daylight-saving changes.
    const QDateTime cutoff = local.addDays(today.daysTo(start));
    if (!cutoff.isValid())
        return std::nullopt;
    return appleSecondsFromDate(cutoff);
}

bool filtersActive(const AnnotationFilter& filter)
{
    return filter.selectedType != allTypesEntry || filter.dateRange != allTimeEntry || !filter.searchText.isEmpty()
        || filter.hideCopiedHighlights || filter.onlyRemoved;
}

QString textKey(const Annotation& annotation)
{
    if (annotation.selectedText && !annotation.selectedText->isEmpty())
        return *annotation.selectedText;
    return annotation.note.value_or(QString());
}

AnnotationListIndex::AnnotationListIndex(
    const QList<Annotation>& annotations, const LocalizedText& text, bool ignoresAccents)
    : m_annotations(annotations)
    , m_text(text)
    , m_ignoresAccents(ignoresAccents)
    , m_foldedText(size_t(annotations.size()))
    , m_foldedNote(size_t(annotations.size()))
    , m_sortKey(size_t(annotations.size()))
{ }

QString AnnotationListIndex::foldedNeedle(const QString& searchText) const
{
    return m_ignoresAccents ? searchFolded(searchText) : m_text.fold(searchText);
}

bool AnnotationListIndex::textContains(qsizetype i, const QString& foldedNeedle) const
{
    const Annotation& a = m_annotations[i];
    if (!a.selectedText)
        return false;
    auto& slot = m_foldedText[size_t(i)];
    if (!slot)
        slot = this->foldedNeedle(*a.selectedText);
    return LocalizedText::containsFolded(*slot, foldedNeedle);
}

bool AnnotationListIndex::noteContains(qsizetype i, const QString& foldedNeedle) const
{
    const Annotation& a = m_annotations[i];
    if (!a.note)
        return false;
    auto& slot = m_foldedNote[size_t(i)];
    if (!slot)
        slot = this->foldedNeedle(*a.note);
    return LocalizedText::containsFolded(*slot, foldedNeedle);
}

const QCollatorSortKey& AnnotationListIndex::textSortKey(qsizetype i) const
{
    auto& slot = m_sortKey[size_t(i)];
    if (!slot)
        slot = m_text.sortKey(textKey(m_annotations[i]));
    return *slot;
}

namespace {

// The kind code whose type name is `name`, if any.
std::optional<std::int64_t> kindNamed(const QString& name)
{
    for (std::int64_t code = 0; code <= 3; ++code) {
        if (typeName(code) == name)
            return code;
    }
    if (name.startsWith(QStringLiteral("Type "))) {
        bool ok = false;
        const qlonglong code = name.mid(5).toLongLong(&ok);
        if (ok && typeName(code) == name)
            return code;
    }
    return std::nullopt;
}

bool isHighlightKind(std::int64_t type)
{
    return type == AnnotationKind::highlight || type == AnnotationKind::noteWithHighlight;
}

bool isNoteKind(std::int64_t type)
{
    return type == AnnotationKind::note || type == AnnotationKind::noteWithHighlight;
}

void sortPositions(QList<qsizetype>& positions, const AnnotationListIndex& index, AnnotationSortOption sort)
{
    const QList<Annotation>& annotations = index.annotations();
    switch (sort) {
    case AnnotationSortOption::dateNewest:
    case AnnotationSortOption::dateOldest: {
        const bool newest = sort == AnnotationSortOption::dateNewest;
        std::vector<std::pair<std::optional<double>, qsizetype>> keyed;
        keyed.reserve(size_t(positions.size()));
        for (const qsizetype p : positions)
            keyed.emplace_back(annotations[p].creationDate, p);
        // Undated annotations go last under both orders.
        std::stable_sort(keyed.begin(), keyed.end(), [newest](const auto& a, const auto& b) {
            if (!a.first)
                return false;
            if (!b.first)
                return true;
            return newest ? *a.first > *b.first : *a.first < *b.first;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            positions[qsizetype(i)] = keyed[i].second;
        break;
    }
    case AnnotationSortOption::textAZ:
    case AnnotationSortOption::textZA: {
        const bool ascending = sort == AnnotationSortOption::textAZ;
        std::vector<std::pair<const QCollatorSortKey*, qsizetype>> keyed;
        keyed.reserve(size_t(positions.size()));
        for (const qsizetype p : positions)
            keyed.emplace_back(&index.textSortKey(p), p);
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            const int order = a.first->compare(*b.first);
            return ascending ? order < 0 : order > 0;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            positions[qsizetype(i)] = keyed[i].second;
        break;
    }
    case AnnotationSortOption::readingOrder:
        // A book's annotations are kept in reading order.
        std::sort(positions.begin(), positions.end());
        break;
    }
}

} // namespace

QList<qsizetype> filteredAnnotationPositions(const AnnotationListIndex& index, const AnnotationFilter& filter,
    std::optional<double> cutoff, const QSet<QString>& copiedUuids, std::optional<AnnotationSortOption> sort)
{
    const QList<Annotation>& annotations = index.annotations();
    const bool byType = filter.selectedType != allTypesEntry;
    const std::optional<std::int64_t> kind = byType ? kindNamed(filter.selectedType) : std::nullopt;
    const bool bySearch = !filter.searchText.isEmpty();
    const QString needle = bySearch ? index.foldedNeedle(filter.searchText) : QString();
    const bool byCopied = filter.hideCopiedHighlights && !copiedUuids.isEmpty();

    QList<qsizetype> positions;
    if (byType && !kind)
        return positions;
    positions.reserve(annotations.size());
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const Annotation& a = annotations[i];
        if (byType && a.type != *kind)
            continue;
        if (cutoff && (!a.creationDate || *a.creationDate < *cutoff))
            continue;
        if (bySearch && !index.textContains(i, needle) && !index.noteContains(i, needle))
            continue;
        if (byCopied && isHighlightKind(a.type) && a.annotationUuid && copiedUuids.contains(*a.annotationUuid))
            continue;
        if (filter.onlyRemoved && !a.removedSince)
            continue;
        positions.append(i);
    }
    if (sort)
        sortPositions(positions, index, *sort);
    return positions;
}

QList<Annotation> filteredAnnotations(const QList<Annotation>& annotations, const AnnotationFilter& filter,
    const QSet<QString>& copiedUuids, std::optional<AnnotationSortOption> sort, const DateContext& context,
    const QLocale& locale)
{
    const LocalizedText text(locale);
    const AnnotationListIndex index(annotations, text);
    const std::optional<double> cutoff
        = filter.dateRange == allTimeEntry ? std::nullopt : dateRangeCutoff(filter.dateRange, context);
    QList<Annotation> shown;
    for (const qsizetype p : filteredAnnotationPositions(index, filter, cutoff, copiedUuids, sort))
        shown.append(annotations[p]);
    return shown;
}

QStringList availableTypes(const QList<Annotation>& annotations)
{
    QSet<std::int64_t> kinds;
    for (const Annotation& a : annotations)
        kinds.insert(a.type);
    QStringList names;
    for (const std::int64_t kind : kinds)
        names.append(typeName(kind));
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QList<uint> ua = a.toUcs4();
        const QList<uint> ub = b.toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    names.prepend(allTypesEntry);
    return names;
}

void toggleSelection(AnnotationSelection& selection, const Annotation& annotation)
{
    if (!selection.remove(annotation))
        selection.insert(annotation);
}

AnnotationSelection selectAllOf(const QList<Annotation>& shown)
{
    return AnnotationSelection(shown.begin(), shown.end());
}

AnnotationSelection highlightsOf(const QList<Annotation>& shown)
{
    AnnotationSelection selection;
    for (const Annotation& a : shown) {
        if (isHighlightKind(a.type))
            selection.insert(a);
    }
    return selection;
}

AnnotationSelection notesOf(const QList<Annotation>& shown)
{
    AnnotationSelection selection;
    for (const Annotation& a : shown) {
        if (isNoteKind(a.type))
            selection.insert(a);
    }
    return selection;
}

QList<Annotation> orderedSelection(const AnnotationSelection& selection, const QList<Annotation>& bookAnnotations)
{
    QList<Annotation> ordered;
    ordered.reserve(selection.size());
    QSet<Annotation> placed;
    for (const Annotation& a : bookAnnotations) {
        if (selection.contains(a) && !placed.contains(a)) {
            ordered.append(a);
            placed.insert(a);
        }
    }
    QList<Annotation> rest;
    for (const Annotation& a : selection) {
        if (!placed.contains(a))
            rest.append(a);
    }
    std::sort(rest.begin(), rest.end(), [](const Annotation& a, const Annotation& b) {
        const double da = a.creationDate.value_or(0);
        const double db = b.creationDate.value_or(0);
        if (da != db)
            return da < db;
        return a.id.toString() < b.id.toString();
    });
    return ordered + rest;
}

QList<HeaderMetric> headerMetrics(const AnnotationTally& tally)
{
    const HeaderMetric all[] = {
        // Each label follows its count, shown apart from it.
        { tally.highlights,
            QCoreApplication::translate("AnnotationList", "highlights", "after a count", tally.highlights),
            NamedColor::Yellow },
        { tally.notesWithHighlight,
            QCoreApplication::translate(
                "AnnotationList", "highlights with notes", "after a count", tally.notesWithHighlight),
            NamedColor::Blue },
        { tally.notes, QCoreApplication::translate("AnnotationList", "notes", "after a count", tally.notes),
            NamedColor::Green },
        { tally.words, QCoreApplication::translate("AnnotationList", "words", "after a count", tally.words),
            std::nullopt },
    };
    QList<HeaderMetric> shown;
    for (const HeaderMetric& metric : all) {
        if (metric.count >= 1)
            shown.append(metric);
    }
    return shown;
}

bool showsGenre(const std::optional<QString>& genre)
{
    return genre && !genre->isEmpty() && *genre != QStringLiteral("Unknown");
}

QString showingText(int shown, int total)
{
    return QCoreApplication::translate("AnnotationList", "Showing %1 of %2").arg(shown).arg(total);
}

QString selectionText(int selected)
{
    return QCoreApplication::translate("AnnotationList", "%1 selected").arg(selected);
}

QList<ExportScopeEntry> exportScopes(int total, int shown, bool filtersAreActive, int selected)
{
    QList<ExportScopeEntry> scopes;
    scopes.append(
        { ExportScope::all, QCoreApplication::translate("AnnotationList", "Export All (%1)").arg(total), total });
    if (filtersAreActive && shown > 0)
        scopes.append({ ExportScope::filtered,
            QCoreApplication::translate("AnnotationList", "Export Filtered (%1)").arg(shown), shown });
    if (selected > 0)
        scopes.append({ ExportScope::selected,
            QCoreApplication::translate("AnnotationList", "Export Selected (%1)").arg(selected), selected });
    return scopes;
}

EmptyState annotationEmptyState(bool bookHasAnnotations)
{
    if (bookHasAnnotations)
        return { QStringLiteral("highlighter"), QCoreApplication::translate("AnnotationList", "No matching highlights"),
            QCoreApplication::translate("AnnotationList", "Try clearing the filters above.") };
    return { QStringLiteral("highlighter"), QCoreApplication::translate("AnnotationList", "No highlights in this book"),
        QString() };
}

QString refreshSucceededMessage(int count)
{
    // Two texts so that English reads as before; a translator gives every form of both.
    return count == 1 ? QCoreApplication::translate("AnnotationList", "Refreshed %n annotation", nullptr, count)
                      : QCoreApplication::translate("AnnotationList", "Refreshed %n annotations", nullptr, count);
}

QString refreshFailedMessage()
{
    return QCoreApplication::translate("AnnotationList", "Refresh failed");
}

} // namespace pagelark
