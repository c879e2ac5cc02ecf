#pragma once

#include "browse/browse_options.h"
#include "browse/empty_state.h"
#include "browse/localized_text.h"
#include "library/annotation.h"
#include "library/named_color.h"

#include <QCalendar>
#include <QCollatorSortKey>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace pagelark {

// "All Types": the type filter's English value where one is written (export file names).
inline const QString allTypesEntry = QStringLiteral(QT_TRANSLATE_NOOP("Labels", "All Types"));

// "Now" and the user's time zone and calendar, passed in so date ranges are reproducible.
struct DateContext {
    QDateTime now;
    QTimeZone timeZone;
    QCalendar calendar;

    static DateContext current();
};

// The earliest creation time (seconds since 2001-01-01 UTC) a date range keeps, by calendar
// arithmetic in the user's zone: "Last 3 Months" on May 31 starts on Feb 28 (or 29) at the
// same wall-clock time. None for "All Time", unknown ranges and dates the calendar cannot form.
std::optional<double> dateRangeCutoff(DateRange range, const DateContext& context);

struct AnnotationFilter {
    std::optional<std::int64_t> kind; // Apple Books' kind code; none: all types
    DateRange dateRange = DateRange::AllTime;
    QString searchText;
    bool hideCopiedHighlights = false;
    // Only what the backup keeps and Apple Books no longer has (offered with the backup source).
    bool onlyRemoved = false;

    bool operator==(const AnnotationFilter&) const = default;
};

// The sort order does not count as a filter.
bool filtersActive(const AnnotationFilter& filter);

// The text the text orders compare: the passage when there is one, else the note.
QString textKey(const Annotation& annotation);

// Per-annotation folded texts and the book in every order, computed once per index (the folded
// texts and the text orders on a worker thread as soon as the index is made; the first lookup
// that needs them waits), so that a keystroke or a sort change only walks them. The index shares the annotations, so
// the caller's list may change.
class AnnotationListIndex {
public:
    // `ignoresAccents`: texts and needles are compared as the library-wide search folds them
    // (searchFolded: accents, case and compatibility forms aside).
    AnnotationListIndex(const QList<Annotation>& annotations, const LocalizedText& text, bool ignoresAccents = false);
    ~AnnotationListIndex();
    AnnotationListIndex(const AnnotationListIndex&) = delete;
    AnnotationListIndex& operator=(const AnnotationListIndex&) = delete;

    const QList<Annotation>& annotations() const { return m_annotations; }
    bool ignoresAccents() const { return m_ignoresAccents; }
    // The search text as `matches` expects it.
    QString foldedNeedle(const QString& searchText) const;
    // For every annotation, whether its passage or its note contains the needle. The last few
    // needles are kept: typing on narrows the matches of a shorter needle, erasing finds them again.
    // Valid until the next call.
    const std::vector<char>& matches(const QString& foldedNeedle) const;
    // Every position in the order `sort` gives (ties keep the book's order).
    const std::vector<qsizetype>& order(AnnotationSortOption sort) const;

    struct Tables;

private:
    const Tables& tables() const;

    const QList<Annotation> m_annotations;
    const LocalizedText& m_text;
    const bool m_ignoresAccents;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QFuture<std::shared_ptr<const Tables>> m_building;
    mutable std::shared_ptr<const Tables> m_tables;
    mutable std::list<std::pair<QString, std::vector<char>>> m_matches;
    mutable std::array<std::optional<std::vector<qsizetype>>, sort_options::annotationSortRows.size()> m_orders;
};

// Positions in `index.annotations()` of the annotations shown, in display order. `cutoff` comes
// from `dateRangeCutoff` (none: the date range filters nothing). Without a sort the book's order
// is kept.
QList<qsizetype> filteredAnnotationPositions(const AnnotationListIndex& index, const AnnotationFilter& filter,
    std::optional<double> cutoff, const QSet<QString>& copiedUuids, std::optional<AnnotationSortOption> sort);

QList<Annotation> filteredAnnotations(const QList<Annotation>& annotations, const AnnotationFilter& filter,
    const QSet<QString>& copiedUuids, std::optional<AnnotationSortOption> sort,
    const DateContext& context = DateContext::current(), const QLocale& locale = QLocale());

// The distinct kind codes present, their type names in code-point order.
QList<std::int64_t> availableKinds(const QList<Annotation>& annotations);
inline bool showsTypeFilter(const QList<std::int64_t>& kinds)
{
    return !kinds.isEmpty();
}

// Selection: a set of whole annotation values, never narrowed by the filters.
using AnnotationSelection = QSet<Annotation>;
void toggleSelection(AnnotationSelection& selection, const Annotation& annotation);
AnnotationSelection selectAllOf(const QList<Annotation>& shown);
AnnotationSelection highlightsOf(const QList<Annotation>& shown); // kinds 2 and 3
AnnotationSelection notesOf(const QList<Annotation>& shown); // kinds 1 and 3
// The selection in the book's order; values no longer in the book (replaced by a refresh) follow
// in creation order.
QList<Annotation> orderedSelection(const AnnotationSelection& selection, const QList<Annotation>& bookAnnotations);

// One figure of the pane's header: only figures of at least 1 are listed.
struct HeaderMetric {
    int count = 0;
    QString label;
    std::optional<NamedColor> dot; // none for the word total, which follows a divider
    QString key; // names the metric for the views: "highlights", "notesWithHighlight", "notes", "words"

    bool operator==(const HeaderMetric&) const = default;
};
QList<HeaderMetric> headerMetrics(const AnnotationTally& tally);

// "· genre" continues the author line only for a real genre.
bool showsGenre(const std::optional<QString>& genre);

QString showingText(int shown, int total); // "Showing 3 of 10"
QString selectionText(int selected); // "5 selected"

struct ExportScopeEntry {
    ExportScope scope;
    QString title; // "Export Filtered (3)"
    int count = 0;

    bool operator==(const ExportScopeEntry&) const = default;
};
QList<ExportScopeEntry> exportScopes(int total, int shown, bool filtersAreActive, int selected);

EmptyState annotationEmptyState(bool bookHasAnnotations);

QString refreshSucceededMessage(int count); // "Refreshed 3 annotations"
QString refreshFailedMessage();

} // namespace pagelark
