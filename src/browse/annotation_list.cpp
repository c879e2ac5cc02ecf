/*
 * Filters, sorts and searches one book's annotations for the list view, and builds the texts the
 * list shows around them (header counts, export scopes, empty states, messages). An
 * AnnotationListIndex starts building its Tables on the global thread pool as soon as it is
 * constructed: every passage and note folded and laid end to end, a count per UTF-16 unit, an
 * ASCII mask per annotation, and the collated and reading orders. The first call that needs those
 * tables waits for the worker. filteredAnnotationPositions takes an order and a match vector from
 * the index and walks the positions once, keeping each one that every active filter lets through.
 * Match vectors are remembered per folded needle, most recently used first, and a remembered
 * needle contained in a new one narrows the search for it.
 */
#include "browse/annotation_list.h"

#include "browse/search_folding.h"
#include "library/book.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagelark {

DateContext DateContext::current()
{
    // Clock, zone and calendar are read together, so a cutoff is computed from one consistent
    // context.
    return { QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), QCalendar() };
}

// Gives the Apple-seconds time at now's wall-clock time on the range's start day, e.g. 10 March
// 14:30 with Last7Days gives 3 March 14:30; AllTime or any invalid clock, zone or calendar gives
// nullopt, which turns the date filter off.
std::optional<double> dateRangeCutoff(DateRange range, const DateContext& context)
{
    if (!context.now.isValid() || !context.timeZone.isValid() || !context.calendar.isValid())
        return std::nullopt;
    const QDateTime local = context.now.toTimeZone(context.timeZone);
    const QDate today = local.date();
    QDate start;
    switch (range) {
    case DateRange::Last7Days:
        start = today.addDays(-7);
        break;
    case DateRange::Last30Days:
        start = today.addDays(-30);
        break;
    case DateRange::Last3Months:
        start = today.addMonths(-3, context.calendar);
        break;
    case DateRange::LastYear:
        start = today.addYears(-1, context.calendar);
        break;
    case DateRange::AllTime:
        return std::nullopt;
    }
    // A month or year shift that yields no valid date gives no cutoff, so the date filter then
    // keeps every annotation.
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
    // Any one filter set counts as active; a null kind, AllTime and empty search text count as
    // off.
    return filter.kind || filter.dateRange != DateRange::AllTime || !filter.searchText.isEmpty()
        || filter.hideCopiedHighlights || filter.onlyRemoved;
}

QString textKey(const Annotation& annotation)
{
    // A non-empty passage wins; otherwise the note, or an empty string when there is neither. This
    // is the key the text orders collate.
    if (annotation.selectedText && !annotation.selectedText->isEmpty())
        return *annotation.selectedText;
    return annotation.note.value_or(QString());
}

namespace {

bool isHighlightKind(std::int64_t type)
{
    return type == AnnotationKind::highlight || type == AnnotationKind::noteWithHighlight;
}

bool isNoteKind(std::int64_t type)
{
    return type == AnnotationKind::note || type == AnnotationKind::noteWithHighlight;
}

// Sorts the positions in place; stable, so annotations with equal keys keep their incoming order,
// which the callers start as 0..n-1, the book's order. textKeys is indexed by position and is read
// only by the text orders, so callers sorting by date or reading order may pass it empty.
void sortPositions(std::vector<qsizetype>& positions, const QList<Annotation>& annotations,
    const std::vector<QCollatorSortKey>& textKeys, AnnotationSortOption sort)
{
    switch (sort) {
    case AnnotationSortOption::DateNewest:
    case AnnotationSortOption::DateOldest: {
        const bool newest = sort == AnnotationSortOption::DateNewest;
        // Undated annotations go last under both orders.
        std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
            const std::optional<double>& da = annotations[a].creationDate;
            const std::optional<double>& db = annotations[b].creationDate;
            // False for an undated `a` and true for a dated `a` against an undated `b` put every
            // undated one after every dated one; two undated ones compare equal and keep the
            // book's order.
            if (!da)
                return false;
            if (!db)
                return true;
            return newest ? *da > *db : *da < *db;
        });
        break;
    }
    case AnnotationSortOption::TextAZ:
    case AnnotationSortOption::TextZA: {
        const bool ascending = sort == AnnotationSortOption::TextAZ;
        std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
            const int order = textKeys[size_t(a)].compare(textKeys[size_t(b)]);
            return ascending ? order < 0 : order > 0;
        });
        break;
    }
    case AnnotationSortOption::ReadingOrder:
        // A book's annotations are kept in reading order.
        break;
    }
}

// One date order from the other: the dated ones reversed, each run of equal dates turned back to
// the book's order; the undated ones stay last, in the book's order.
std::vector<qsizetype> oppositeDateOrder(const std::vector<qsizetype>& order, const QList<Annotation>& annotations)
{
    std::vector<qsizetype> opposite = order;
    // Relies on every undated position following every dated one, as sortPositions leaves them:
    // the first undated position marks where the dated part ends.
    const auto undated
        = std::find_if(opposite.begin(), opposite.end(), [&](qsizetype p) { return !annotations[p].creationDate; });
    std::reverse(opposite.begin(), undated);
    // E.g. newest order a(5), b(5), c(3), d(undated) reverses to c, b, a, d; the run b, a of equal
    // dates turns back to a, b, giving c, a, b, d, which is the stable oldest order.
    for (auto run = opposite.begin(); run != undated;) {
        const double date = *annotations[*run].creationDate;
        const auto end = std::find_if(run, undated, [&](qsizetype p) { return *annotations[p].creationDate != date; });
        std::reverse(run, end);
        run = end;
    }
    return opposite;
}

// How many needles the index remembers the matches of.
constexpr size_t rememberedNeedles = 32;

// The first `at` in [from, end) with `key` at `at` and `second` at `at + distance`, or -1. The
// caller keeps `at + distance` inside the text for every such `at`. Eight places a step where the
// processor has SSE2: a common key unit stops a plain walk every few places.
qsizetype findPair(
    const char16_t* units, qsizetype from, qsizetype end, char16_t key, qsizetype distance, char16_t second)
{
    // E.g. a match in lane 3 sets mask bits 6 and 7, since each 16-bit lane gives two mask bits,
    // and 6 / 2 gives lane 3.
    qsizetype at = from;
#if defined(__SSE2__)
    // Each of the eight 16-bit lanes holds the same unit, so one compare tests eight places at
    // once.
    const __m128i keys = _mm_set1_epi16(short(key));
    const __m128i seconds = _mm_set1_epi16(short(second));
    for (; at + 8 <= end; at += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + distance));
        const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(here, keys), _mm_cmpeq_epi16(there, seconds)));
        if (mask != 0)
            return at + qCountTrailingZeroBits(quint32(mask)) / 2;
    }
#endif
    // Finishes the places the eight-wide loop left short of `end`, or all of them without SSE2.
    for (; at < end; ++at) {
        if (units[at] == key && units[at + distance] == second)
            return at;
    }
    return -1;
}

} // namespace

// The index's precomputed data, built once by the worker and then only read, shared through a
// pointer to const.
struct AnnotationListIndex::Tables {
    // Where one folded text lies in `folded`; `from` < 0 where the annotation has no passage, or
    // no note.
    struct Span {
        qsizetype from = -1;
        qsizetype size = 0;
    };
    // Every folded passage and note, each annotation's after the one before: a search reads
    // memory in order instead of one scattered string after another.
    QString folded;
    std::vector<Span> foldedText, foldedNote;
    // Positions in each order, 0..n-1 sorted; readingOrder is used only once the worker has
    // finished.
    std::vector<qsizetype> textAZ, textZA, readingOrder;
    // How often each UTF-16 unit occurs in the folded texts: a needle is looked for by its rarest.
    std::vector<quint32> unitCounts;
    // The number of folded units over all texts, against which one unit's count is judged common.
    quint64 unitTotal = 0;
    // For every annotation, the ASCII units its folded passage and note hold: a text without one of
    // the needle's is passed over unread, and a needle of one such unit needs no reading at all.
    std::vector<std::array<quint64, 2>> asciiUnits;
};

namespace {

// Builds the tables for one list on the worker thread. It checks `cancelled` before each
// annotation and, when set, returns the tables as far as they got; the destructor sets that flag
// and then waits for this to end.
std::shared_ptr<const AnnotationListIndex::Tables> buildTables(const QList<Annotation>& annotations,
    const QLocale& locale, bool ignoresAccents, const std::atomic<bool>& cancelled)
{
    // This thread's own collator: a collator is not to be shared between threads.
    const LocalizedText text(locale);
    auto tables = std::make_shared<AnnotationListIndex::Tables>();
    const size_t n = size_t(annotations.size());
    tables->foldedText.resize(n);
    tables->foldedNote.resize(n);
    // One counter for every possible UTF-16 unit value, so a count is looked up by the unit
    // itself.
    tables->unitCounts.resize(0x10000);
    tables->asciiUnits.resize(n);
    std::vector<QCollatorSortKey> textKeys;
    textKeys.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (cancelled.load(std::memory_order_relaxed))
            return tables;
        const Annotation& a = annotations[qsizetype(i)];
        const auto append = [&](const QString& original, AnnotationListIndex::Tables::Span& span) {
            // Folded the same way as foldedNeedle folds the search text, so needle and texts
            // compare alike.
            const QString folded = ignoresAccents ? searchFolded(original) : text.fold(original);
            // The offset is taken before appending, so the span points at this text's own units.
            span = { tables->folded.size(), folded.size() };
            tables->folded.append(folded);
            std::array<quint64, 2>& ascii = tables->asciiUnits[i];
            for (const QChar c : folded) {
                const char16_t unit = c.unicode();
                ++tables->unitCounts[unit];
                // Unit / 64 picks the word and unit % 64 the bit, e.g. 'e' (101) sets bit 37 of
                // word 1; passage and note share one mask.
                if (unit < 128)
                    ascii[unit / 64] |= quint64(1) << (unit % 64);
            }
            tables->unitTotal += quint64(folded.size());
        };
        if (a.selectedText)
            append(*a.selectedText, tables->foldedText[i]);
        if (a.note)
            append(*a.note, tables->foldedNote[i]);
        // One key for every annotation, pushed in order, so textKeys[i] belongs to position i.
        textKeys.push_back(text.sortKey(textKey(a)));
    }
    // Reading order compares locations, slow enough on a large book to be sorted here too.
    for (const AnnotationSortOption sort :
        { AnnotationSortOption::TextAZ, AnnotationSortOption::TextZA, AnnotationSortOption::ReadingOrder }) {
        std::vector<qsizetype>& order = sort == AnnotationSortOption::TextAZ ? tables->textAZ
            : sort == AnnotationSortOption::TextZA                           ? tables->textZA
                                                                             : tables->readingOrder;
        order.resize(n);
        std::iota(order.begin(), order.end(), qsizetype(0));
        sortPositions(order, annotations, textKeys, sort);
    }
    return tables;
}

} // namespace

AnnotationListIndex::AnnotationListIndex(
    const QList<Annotation>& annotations, const LocalizedText& text, bool ignoresAccents)
    : m_annotations(annotations)
    , m_text(text)
    , m_ignoresAccents(ignoresAccents)
    , m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
    // The worker gets its own copy of the list and the locale, plus the shared cancel flag, so it
    // reads nothing else the index holds.
    m_building = QtConcurrent::run(QThreadPool::globalInstance(),
        [annotations = m_annotations, locale = text.locale(), ignoresAccents, cancelled = m_cancelled] {
            return buildTables(annotations, locale, ignoresAccents, *cancelled);
        });
}

AnnotationListIndex::~AnnotationListIndex()
{
    // Set before waiting, so a build under way stops at its next annotation instead of folding the
    // rest.
    m_cancelled->store(true);
    m_building.waitForFinished();
}

const AnnotationListIndex::Tables& AnnotationListIndex::tables() const
{
    // The first call blocks until the worker's result is ready; later calls use the kept tables.
    if (!m_tables)
        m_tables = m_building.result();
    return *m_tables;
}

QString AnnotationListIndex::foldedNeedle(const QString& searchText) const
{
    return m_ignoresAccents ? searchFolded(searchText) : m_text.fold(searchText);
}

// Returns one flag per annotation, set where the folded needle occurs in its folded passage or
// note. A remembered needle equal to it is returned directly; otherwise the longest remembered
// needle it contains limits the search, e.g. after "lar" only annotations marked for "lar" are
// searched for "lark".
const std::vector<char>& AnnotationListIndex::matches(const QString& foldedNeedle) const
{
    const std::vector<char>* narrower = nullptr;
    qsizetype narrowerLength = 0;
    for (auto it = m_matches.begin(); it != m_matches.end(); ++it) {
        if (it->first == foldedNeedle) {
            // Moving a hit to the front keeps the list in use order, so pop_back drops the least
            // recently used.
            m_matches.splice(m_matches.begin(), m_matches, it);
            return m_matches.front().second;
        }
        // What contains the longer needle contains every piece of it.
        if (it->first.size() > narrowerLength && foldedNeedle.contains(it->first)) {
            narrower = &it->second;
            narrowerLength = it->first.size();
        }
    }
    const Tables& t = tables();
    // Each text is searched for the needle's rarest unit, and the needle checked around each one
    // found: far fewer stops than a search for the whole needle at every position.
    const qsizetype length = foldedNeedle.size();
    // The pivot is the needle's rarest unit over all texts; on a tie the earlier one stays.
    qsizetype pivot = 0;
    for (qsizetype i = 1; i < length; ++i) {
        if (t.unitCounts[foldedNeedle[i].unicode()] < t.unitCounts[foldedNeedle[pivot].unicode()])
            pivot = i;
    }
    const QChar key = length > 0 ? foldedNeedle[pivot] : QChar();
    // A unit found every few dozen places costs more stops than a plain walk that also checks
    // a second unit of the needle.
    const bool commonKey = length > 1 && quint64(t.unitCounts[key.unicode()]) * 64 > t.unitTotal;
    // The second unit checked is the needle's first, or its second when the pivot is first; its
    // distance from the key, other - pivot, is negative when the pivot lies past it.
    const qsizetype other = pivot == 0 ? 1 : 0;
    const char16_t otherUnit = length > 1 ? foldedNeedle[other].unicode() : u'\0';
    const auto contains = [&](const Tables::Span& span) {
        if (span.from < 0)
            return false;
        if (length == 0)
            return true;
        const QStringView text = QStringView(t.folded).sliced(span.from, span.size);
        // Past `end` the needle's key unit leaves too little room for the rest.
        const qsizetype end = text.size() - (length - pivot) + 1;
        if (commonKey) {
            // Starting at the pivot keeps at - pivot and at + (other - pivot) inside the text, as
            // findPair requires.
            for (qsizetype at = pivot; at < end; ++at) {
                at = findPair(text.utf16(), at, end, key.unicode(), other - pivot, otherUnit);
                if (at < 0)
                    return false;
                if (text.sliced(at - pivot, length) == foldedNeedle)
                    return true;
            }
            return false;
        }
        for (qsizetype from = pivot; from < end; ++from) {
            // Searching only the first `end` units keeps every key found where the whole needle
            // still fits.
            from = text.first(end).indexOf(key, from);
            if (from < 0)
                return false;
            if (text.sliced(from - pivot, length) == foldedNeedle)
                return true;
        }
        return false;
    };
    std::array<quint64, 2> needleAscii {};
    bool onlyAscii = true;
    for (const QChar c : foldedNeedle) {
        if (c.unicode() < 128)
            needleAscii[c.unicode() / 64] |= quint64(1) << (c.unicode() % 64);
        else
            onlyAscii = false;
    }
    // A single ASCII unit is settled by the mask test alone: the text holds it or was passed over.
    const bool unitIsEnough = length == 1 && onlyAscii;
    std::vector<char> found(size_t(m_annotations.size()), 0);
    for (size_t i = 0; i < found.size(); ++i) {
        // Annotations the narrower needle did not match cannot match this longer one.
        if (narrower && !(*narrower)[i])
            continue;
        const std::array<quint64, 2>& held = t.asciiUnits[i];
        // Every ASCII unit of the needle must occur somewhere in the passage or note; the mask
        // joins both texts, so passing it still leaves each text to be read.
        if ((held[0] & needleAscii[0]) != needleAscii[0] || (held[1] & needleAscii[1]) != needleAscii[1])
            continue;
        // The note is read only when the passage lacks the needle.
        found[i] = unitIsEnough || contains(t.foldedText[i]) || contains(t.foldedNote[i]);
    }
    m_matches.emplace_front(foldedNeedle, std::move(found));
    if (m_matches.size() > rememberedNeedles)
        m_matches.pop_back();
    return m_matches.front().second;
}

// Returns positions in the given order, cached for the index's lifetime. Text orders wait for the
// worker; reading order is taken from the tables only once they are ready, else it is built here,
// where sortPositions leaves the book's order as it is.
const std::vector<qsizetype>& AnnotationListIndex::order(AnnotationSortOption sort) const
{
    if (sort == AnnotationSortOption::TextAZ)
        return tables().textAZ;
    if (sort == AnnotationSortOption::TextZA)
        return tables().textZA;
    if (sort == AnnotationSortOption::ReadingOrder && m_building.isFinished())
        return tables().readingOrder;
    // The others need no collation: sorted here, so a book opens without waiting for the worker.
    std::optional<std::vector<qsizetype>>& slot = m_orders[size_t(sort)];
    if (slot)
        return *slot;
    const bool byDate = sort == AnnotationSortOption::DateNewest || sort == AnnotationSortOption::DateOldest;
    const AnnotationSortOption opposite = sort == AnnotationSortOption::DateNewest ? AnnotationSortOption::DateOldest
                                                                                   : AnnotationSortOption::DateNewest;
    // The opposite date order, when cached, gives this one in linear time instead of a sort.
    if (byDate && m_orders[size_t(opposite)]) {
        slot.emplace(oppositeDateOrder(*m_orders[size_t(opposite)], m_annotations));
        return *slot;
    }
    slot.emplace(size_t(m_annotations.size()));
    std::iota(slot->begin(), slot->end(), qsizetype(0));
    sortPositions(*slot, m_annotations, {}, sort);
    // The other date order follows in linear time: a sort change to it then costs no sorting.
    if (byDate)
        m_orders[size_t(opposite)].emplace(oppositeDateOrder(*slot, m_annotations));
    return *slot;
}

// Positions are produced in the index's order for `sort`, or in the book's order without one; the
// search vector is fetched once for the whole walk.
QList<qsizetype> filteredAnnotationPositions(const AnnotationListIndex& index, const AnnotationFilter& filter,
    std::optional<double> cutoff, const QSet<QString>& copiedUuids, std::optional<AnnotationSortOption> sort)
{
    const QList<Annotation>& annotations = index.annotations();
    const std::optional<std::int64_t> kind = filter.kind;
    const bool bySearch = !filter.searchText.isEmpty();
    const std::vector<char>* found = bySearch ? &index.matches(index.foldedNeedle(filter.searchText)) : nullptr;
    const bool byCopied = filter.hideCopiedHighlights && !copiedUuids.isEmpty();

    QList<qsizetype> positions;
    positions.reserve(annotations.size());
    const auto consider = [&](qsizetype i) {
        const Annotation& a = annotations[i];
        if (kind && a.type != *kind)
            return;
        // With a cutoff, undated annotations are left out along with those older than it.
        if (cutoff && (!a.creationDate || *a.creationDate < *cutoff))
            return;
        if (found && !(*found)[size_t(i)])
            return;
        // Only highlight kinds that have a UUID in the set are hidden; an empty set turns the
        // filter off.
        if (byCopied && isHighlightKind(a.type) && a.annotationUuid && copiedUuids.contains(*a.annotationUuid))
            return;
        if (filter.onlyRemoved && !a.removedSince)
            return;
        positions.append(i);
    };
    // The book's order is sorted once per index: the shown ones are picked from it in order.
    if (sort) {
        for (const qsizetype i : index.order(*sort))
            consider(i);
    } else {
        for (qsizetype i = 0; i < annotations.size(); ++i)
            consider(i);
    }
    return positions;
}

QList<Annotation> filteredAnnotations(const QList<Annotation>& annotations, const AnnotationFilter& filter,
    const QSet<QString>& copiedUuids, std::optional<AnnotationSortOption> sort, const DateContext& context,
    const QLocale& locale)
{
    const LocalizedText text(locale);
    // The index lives only for this call; leaving it cancels the worker and waits for it to stop.
    const AnnotationListIndex index(annotations, text);
    const std::optional<double> cutoff = dateRangeCutoff(filter.dateRange, context);
    QList<Annotation> shown;
    for (const qsizetype p : filteredAnnotationPositions(index, filter, cutoff, copiedUuids, sort))
        shown.append(annotations[p]);
    return shown;
}

// Each kind present appears once, sorted by its type name compared code point by code point, not
// by locale.
QList<std::int64_t> availableKinds(const QList<Annotation>& annotations)
{
    QSet<std::int64_t> present;
    for (const Annotation& a : annotations)
        present.insert(a.type);
    QList<std::int64_t> kinds(present.begin(), present.end());
    std::sort(kinds.begin(), kinds.end(), [](std::int64_t a, std::int64_t b) {
        const QList<uint> ua = typeName(a).toUcs4();
        const QList<uint> ub = typeName(b).toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    return kinds;
}

void toggleSelection(AnnotationSelection& selection, const Annotation& annotation)
{
    // Removing first: a selected annotation is taken out, any other is put in.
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

// Selected annotations found in the book come first in the book's order, each once; the rest
// follow oldest first, undated ones counting as 0, ties broken by id text.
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
            NamedColor::Yellow, QStringLiteral("highlights") },
        { tally.notesWithHighlight,
            QCoreApplication::translate(
                "AnnotationList", "highlights with notes", "after a count", tally.notesWithHighlight),
            NamedColor::Blue, QStringLiteral("notesWithHighlight") },
        { tally.notes, QCoreApplication::translate("AnnotationList", "notes", "after a count", tally.notes),
            NamedColor::Green, QStringLiteral("notes") },
        { tally.words, QCoreApplication::translate("AnnotationList", "words", "after a count", tally.words),
            std::nullopt, QStringLiteral("words") },
    };
    QList<HeaderMetric> shown;
    for (const HeaderMetric& metric : all) {
        // Metrics with a zero count are left out; those kept stay in highlights, highlights with
        // notes, notes, words order.
        if (metric.count >= 1)
            shown.append(metric);
    }
    return shown;
}

bool showsGenre(const std::optional<QString>& genre)
{
    // Missing, empty and "Unknown" genres are all treated as none.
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

// All is always offered; Filtered only while filters are active and show something; Selected only
// with a selection.
QList<ExportScopeEntry> exportScopes(int total, int shown, bool filtersAreActive, int selected)
{
    QList<ExportScopeEntry> scopes;
    scopes.append(
        { ExportScope::All, QCoreApplication::translate("AnnotationList", "Export All (%1)").arg(total), total });
    if (filtersAreActive && shown > 0)
        scopes.append({ ExportScope::Filtered,
            QCoreApplication::translate("AnnotationList", "Export Filtered (%1)").arg(shown), shown });
    if (selected > 0)
        scopes.append({ ExportScope::Selected,
            QCoreApplication::translate("AnnotationList", "Export Selected (%1)").arg(selected), selected });
    return scopes;
}

// A book with annotations that shows none means the filters hid them, so the clearing hint is
// given; an empty book gets no hint.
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
