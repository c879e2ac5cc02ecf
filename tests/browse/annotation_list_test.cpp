/*
 * Tests the annotation pane's helpers. Option tables map sort and date-range choices to names,
 * labels and symbols, and date-range cutoffs are worked out in a given zone and calendar.
 * filteredAnnotations combines the date, kind, search and copied-highlight filters with a sort,
 * and separate tests cover kind lists, selections and pane texts. AnnotationListIndex is checked
 * against fresh indexes and plain scans, both for a search that remembers earlier needles and for
 * a date order derived from the other one. The helpers in the anonymous namespace build contexts,
 * seconds values and one-field filters, so each test states only what it varies.
 */
#include "browse/annotation_list.h"
#include "browse_test_data.h"

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// The English locale is pinned for folding and collation, so the expected text orders and matches
// do not depend on the machine running the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Berlin has a spring clock change, and the seven-day cutoff case below crosses it.
const QTimeZone berlin("Europe/Berlin");

// Builds a context whose "now" is the given wall-clock time in the zone, using the default
// Gregorian calendar.
DateContext at(QDate date, QTime time, const QTimeZone& zone = berlin)
{
    return { QDateTime(date, time, zone), zone, QCalendar() };
}

// Converts a wall-clock moment into the seconds value that annotation dates carry, so a test can
// place dates exactly at or around a cutoff.
double appleSeconds(QDate date, QTime time, const QTimeZone& zone = berlin)
{
    return appleSecondsFromDate(QDateTime(date, time, zone));
}

// Kind 2 is the highlight kind, as the kind-filter test shows; the text becomes the passage.
Annotation dated(const char* text, std::optional<double> date, std::int64_t type = 2)
{
    return makeAnnotation(type, date, QString::fromUtf8(text));
}

// The defaults are oldest first, nothing copied and now at 31 May 2025 10:00 in Berlin. With
// these, Last3Months cuts off at 28 Feb 10:00, which is the cutoff the date-range filter test
// builds on.
QStringList shown(const QList<Annotation>& annotations, const AnnotationFilter& filter,
    AnnotationSortOption sort = AnnotationSortOption::DateOldest, const QSet<QString>& copied = {},
    const DateContext& context = at(QDate(2025, 5, 31), QTime(10, 0)))
{
    return textsOf(filteredAnnotations(annotations, filter, copied, sort, context, english));
}

// Each of these builders sets one field and leaves the rest of the filter at its defaults, which
// are inactive.
AnnotationFilter withType(std::int64_t kind)
{
    AnnotationFilter f;
    f.kind = kind;
    return f;
}

AnnotationFilter withRange(DateRange range)
{
    AnnotationFilter f;
    f.dateRange = range;
    return f;
}

AnnotationFilter withSearch(const QString& search)
{
    AnnotationFilter f;
    f.searchText = search;
    return f;
}

} // namespace

// Every choice's name and English label load back to it (the label is what earlier versions kept),
// in menu order; nothing else loads.
template <typename E> void expectTable(const QList<E>& order, const QStringList& names, const QStringList& labels)
{
    // The options must come back in exactly this order, which is the order the menus show.
    EXPECT_EQ(optionValues<E>(), order);
    for (qsizetype i = 0; i < order.size(); ++i) {
        const E value = order[i];
        EXPECT_EQ(optionName(value), names[i]);
        EXPECT_EQ(optionEnglishLabel(value), labels[i]);
        // Both the current name and the English label must load back to the same option.
        EXPECT_EQ(optionFromStored<E>(optionName(value)), value);
        EXPECT_EQ(optionFromStored<E>(labels[i]), value);
        // optionNamed can ignore case when asked to, but optionFromStored cannot: the uppercased
        // name below loads nothing.
        EXPECT_EQ(optionNamed<E>(names[i].toUpper(), Qt::CaseInsensitive), value);
    }
    EXPECT_EQ(optionFromStored<E>(u""), std::nullopt);
    EXPECT_EQ(optionFromStored<E>(names.first().toUpper()), std::nullopt);
    // A value outside the enum has no label, only an empty string.
    EXPECT_EQ(optionEnglishLabel(E(99)), QString());
}

TEST(BrowseOptionsTest, valuesNamesAndStoredLabelsRoundTrip)
{
    using S = AnnotationSortOption;
    expectTable<S>({ S::DateNewest, S::DateOldest, S::TextAZ, S::TextZA, S::ReadingOrder },
        { "dateNewest", "dateOldest", "textAZ", "textZA", "readingOrder" },
        { "Date (Newest)", "Date (Oldest)", QString::fromUtf8("Text (A–Z)"), QString::fromUtf8("Text (Z–A)"),
            "Reading Order" });
    // Each option also has an icon symbol name; two of them are spot-checked here.
    EXPECT_EQ(optionSymbol(S::DateOldest), "clock");
    EXPECT_EQ(optionSymbol(S::TextZA), "textformat");
    EXPECT_EQ(optionFromStored<S>(u"Text (A-Z)"), std::nullopt); // the hyphen is the sidebar's

    using D = DateRange;
    expectTable<D>({ D::AllTime, D::Last7Days, D::Last30Days, D::Last3Months, D::LastYear },
        { "allTime", "last7Days", "last30Days", "last3Months", "lastYear" },
        { "All Time", "Last 7 Days", "Last 30 Days", "Last 3 Months", "Last Year" });
}

TEST(DateRangeCutoffTest, calendarArithmeticInTheUsersZone)
{
    struct Case {
        DateRange range;
        DateContext context;
        std::optional<QDateTime> cutoff;
    };
    const QTime ten(10, 0);
    // The cutoff keeps the wall-clock time in the context's zone and steps back whole calendar
    // units, clamping to the month's end. For example, 31 May minus three months has no 31 Feb, so
    // it lands on 28 Feb in 2025 and on 29 Feb in the leap year 2024. 15 Mar minus 30 days is 13
    // Feb. AllTime, an unknown range and an invalid "now" all give no cutoff.
    const Case cases[] = {
        { DateRange::Last3Months, at(QDate(2025, 5, 31), ten), QDateTime(QDate(2025, 2, 28), ten, berlin) }, // clamps
        { DateRange::Last3Months, at(QDate(2024, 5, 31), ten), QDateTime(QDate(2024, 2, 29), ten, berlin) },
        { DateRange::LastYear, at(QDate(2024, 2, 29), ten), QDateTime(QDate(2023, 2, 28), ten, berlin) },
        { DateRange::Last30Days, at(QDate(2025, 3, 15), ten), QDateTime(QDate(2025, 2, 13), ten, berlin) },
        // Across the spring clock change the wall-clock time stays: 7 days less one hour.
        { DateRange::Last7Days, at(QDate(2025, 4, 2), QTime(12, 0)),
            QDateTime(QDate(2025, 3, 26), QTime(12, 0), berlin) },
        // Just after midnight in Tokyo it is still the previous day in UTC.
        { DateRange::Last7Days, at(QDate(2025, 1, 8), QTime(0, 30), QTimeZone("Asia/Tokyo")),
            QDateTime(QDate(2025, 1, 1), QTime(0, 30), QTimeZone("Asia/Tokyo")) },
        { DateRange::AllTime, at(QDate(2025, 5, 31), ten), std::nullopt },
        { DateRange(42), at(QDate(2025, 5, 31), ten), std::nullopt },
        { DateRange::Last7Days, { QDateTime(), berlin, QCalendar() }, std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<double> cutoff = dateRangeCutoff(c.range, c.context);
        // ASSERT stops the test on a mismatch, so c.cutoff is never dereferenced when the case
        // expects no cutoff.
        ASSERT_EQ(cutoff.has_value(), c.cutoff.has_value()) << int(c.range);
        if (cutoff) {
            EXPECT_EQ(dateFromAppleSeconds(*cutoff), c.cutoff->toUTC()) << int(c.range);
        }
    }
    // 7 days across the change is 167 hours, not 168.
    const double now = appleSeconds(QDate(2025, 4, 2), QTime(12, 0));
    // From 2 Apr 12:00 summer time back to 26 Mar 12:00 winter time is 168 hours less the hour
    // skipped, which is 601200 seconds.
    EXPECT_DOUBLE_EQ(now - *dateRangeCutoff(DateRange::Last7Days, at(QDate(2025, 4, 2), QTime(12, 0))), 167 * 3600.0);
}

TEST(DateRangeCutoffTest, otherCalendarsCountTheirOwnMonths)
{
    // 31 May 2025 (Gregorian) is 18 May in the Julian calendar; three Julian months back is
    // 18 Feb (Julian), i.e. 3 March Gregorian.
    const DateContext julian { QDateTime(QDate(2025, 5, 31), QTime(10, 0), berlin), berlin,
        QCalendar(QCalendar::System::Julian) };
    // The time of day stays 10:00 in Berlin; only the date moves by Julian months.
    EXPECT_EQ(dateFromAppleSeconds(*dateRangeCutoff(DateRange::Last3Months, julian)),
        QDateTime(QDate(2025, 3, 3), QTime(10, 0), berlin).toUTC());
}

TEST(FilteredAnnotationsTest, dateRangeIsInclusiveAndDropsUndatedOnlyWhenActive)
{
    // This is the same moment as the Last3Months cutoff computed from the default "now" in
    // shown().
    const double cutoff = appleSeconds(QDate(2025, 2, 28), QTime(10, 0));
    // "just before" is one millisecond older than the cutoff, so the boundary itself is tested on
    // both sides.
    const QList<Annotation> annotations = { dated("at cutoff", cutoff), dated("just before", cutoff - 0.001),
        dated("undated", std::nullopt), dated("recent", cutoff + 86400) };
    // The cutoff is inclusive, and an active range drops undated annotations.
    EXPECT_EQ(shown(annotations, withRange(DateRange::Last3Months)), QStringList({ "at cutoff", "recent" }));
    // Without a range, the undated annotation is kept and sorts after every dated one.
    EXPECT_EQ(shown(annotations, withRange(DateRange::AllTime)),
        QStringList({ "just before", "at cutoff", "recent", "undated" }));
    // An unknown range acts like no range, so nothing is dropped.
    EXPECT_EQ(shown(annotations, withRange(DateRange(42))).size(), 4);
}

TEST(FilteredAnnotationsTest, typeFilterKeepsOneKind)
{
    // The dates 1 to 5 keep each expected list in a single fixed order.
    const QList<Annotation> annotations
        = { dated("h", 1, 2), dated("n", 2, 1), dated("nh", 3, 3), dated("seven", 4, 7), dated("zero", 5, 0) };
    struct Case {
        std::int64_t kind;
        QStringList texts;
    };
    // The kind must match exactly. Kinds without a named constant (7, 0) work too, and a kind no
    // annotation has gives an empty list.
    const Case cases[] = {
        { AnnotationKind::highlight, { "h" } },
        { AnnotationKind::note, { "n" } },
        { AnnotationKind::noteWithHighlight, { "nh" } },
        { 7, { "seven" } },
        { 0, { "zero" } },
        { 5, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(annotations, withType(c.kind)), c.texts) << c.kind;
}

TEST(FilteredAnnotationsTest, searchLooksInTextAndNote)
{
    // Each row is listed by its passage, or by its note when it has no passage. The last
    // annotation has neither, so no search can find it.
    const QList<Annotation> annotations = {
        makeAnnotation(2, 1.0, QStringLiteral("The Quick brown fox")),
        makeAnnotation(1, 2.0, std::nullopt, QStringLiteral("a QUICK note")),
        makeAnnotation(3, 3.0, QStringLiteral("Größe"), QStringLiteral("size")),
        makeAnnotation(2, 4.0, std::nullopt, std::nullopt),
    };
    EXPECT_EQ(shown(annotations, withSearch("quick")), QStringList({ "The Quick brown fox", "a QUICK note" }));
    // Case folding turns ß into ss, so GRÖSSE finds Größe, and the note "size" matches SIZE as
    // well.
    EXPECT_EQ(shown(annotations, withSearch("GRÖSSE")), QStringList({ "Größe" }));
    EXPECT_EQ(shown(annotations, withSearch("SIZE")), QStringList({ "Größe" }));
    // Spaces are part of the needle and are not trimmed. "quick " and " quick " match because
    // spaces surround Quick in both texts, while "fox " fails because fox ends its passage.
    EXPECT_EQ(shown(annotations, withSearch("quick ")), QStringList({ "The Quick brown fox", "a QUICK note" }));
    EXPECT_EQ(shown(annotations, withSearch(" quick ")), QStringList({ "The Quick brown fox", "a QUICK note" }));
    EXPECT_EQ(shown(annotations, withSearch("fox ")), QStringList());
}

TEST(FilteredAnnotationsTest, hideCopiedHidesOnlyHighlightKindsWithACopiedUuid)
{
    const QList<Annotation> annotations = {
        makeAnnotation(2, 1.0, QStringLiteral("copied highlight"), std::nullopt, QStringLiteral("u1")),
        makeAnnotation(3, 2.0, QStringLiteral("copied note with highlight"), std::nullopt, QStringLiteral("u2")),
        makeAnnotation(1, 3.0, QStringLiteral("copied note"), std::nullopt, QStringLiteral("u3")),
        makeAnnotation(2, 4.0, QStringLiteral("uncopied"), std::nullopt, QStringLiteral("u4")),
        makeAnnotation(2, 5.0, QStringLiteral("no uuid"), std::nullopt, std::nullopt),
    };
    // Only kinds 2 and 3 are hidden. The copied note of kind 1 stays, and the annotation without a
    // uuid stays even though the set holds an empty string.
    const QSet<QString> copied = { "u1", "u2", "u3", "" };
    AnnotationFilter hide;
    hide.hideCopiedHighlights = true;
    EXPECT_EQ(shown(annotations, hide, AnnotationSortOption::DateOldest, copied),
        QStringList({ "copied note", "uncopied", "no uuid" }));
    // When the filter is off, the copied set changes nothing.
    EXPECT_EQ(shown(annotations, AnnotationFilter(), AnnotationSortOption::DateOldest, copied).size(), 5);
}

TEST(FilteredAnnotationsTest, dateOrdersPutUndatedLastInTheirOrder)
{
    // a and a2 share a date, and u1 and u2 are both undated. Both directions keep these ties in
    // input order and put the undated last, rather than reversing them.
    const QList<Annotation> annotations = { dated("u1", std::nullopt), dated("b", 20), dated("u2", std::nullopt),
        dated("c", 30), dated("a", 10), dated("a2", 10) };
    EXPECT_EQ(
        shown(annotations, {}, AnnotationSortOption::DateNewest), QStringList({ "c", "b", "a", "a2", "u1", "u2" }));
    EXPECT_EQ(
        shown(annotations, {}, AnnotationSortOption::DateOldest), QStringList({ "a", "a2", "b", "c", "u1", "u2" }));
}

TEST(FilteredAnnotationsTest, textOrdersUseThePassageThenTheNote)
{
    // The sort key is the passage, or the note when the passage is empty or missing; an annotation
    // with neither sorts as an empty text. The note "aaa" does not move cherry, because cherry has
    // a passage.
    const QList<Annotation> annotations = {
        makeAnnotation(2, 1.0, QStringLiteral("banana")),
        makeAnnotation(1, 2.0, QString(), QStringLiteral("Apple note")),
        makeAnnotation(2, 3.0, std::nullopt, std::nullopt),
        makeAnnotation(2, 4.0, QStringLiteral("BANANA")),
        makeAnnotation(2, 5.0, QStringLiteral("cherry"), QStringLiteral("aaa")),
        makeAnnotation(2, 6.0, QStringLiteral("Éclair")),
    };
    // Collation ignores case and accents at the first level, so Éclair sorts with the E's after
    // cherry. banana and BANANA tie and stay in input order in both directions.
    EXPECT_EQ(shown(annotations, {}, AnnotationSortOption::TextAZ),
        QStringList({ "", "Apple note", "banana", "BANANA", "cherry", "Éclair" }));
    EXPECT_EQ(shown(annotations, {}, AnnotationSortOption::TextZA),
        QStringList({ "Éclair", "cherry", "banana", "BANANA", "Apple note", "" }));
}

// Kinds are ordered by their display names compared code point by code point, so "Type 12" comes
// before "Type 9" because '1' is less than '9'.
TEST(AvailableKindsTest, distinctKindsByTypeNameInCodePointOrder)
{
    // Repeated kinds collapse to a single entry.
    EXPECT_EQ(availableKinds({ dated("a", 1, 2), dated("b", 1, 2) }), QList<std::int64_t>({ 2 }));
    // With no kinds at all, the type filter is not shown.
    EXPECT_FALSE(showsTypeFilter(availableKinds({})));
    // Deleted/Unknown, Highlight, Note, Note with Highlight, Type 12, Type 9
    EXPECT_EQ(availableKinds({ dated("a", 1, 3), dated("b", 1, 1), dated("c", 1, 12), dated("d", 1, 0),
                  dated("e", 1, 2), dated("f", 1, 9) }),
        QList<std::int64_t>({ 0, 2, 1, 3, 12, 9 }));
}

TEST(AnnotationSelectionTest, operationsWorkOnTheShownList)
{
    const Annotation h = dated("h", 1, 2), n = dated("n", 2, 1), nh = dated("nh", 3, 3), other = dated("x", 4, 0);
    const QList<Annotation> shownList = { h, n, nh, other };
    // Highlights are kinds 2 and 3 and notes are kinds 1 and 3, so the note with a highlight is in
    // both. Kind 0 is reached only by selecting all.
    EXPECT_EQ(highlightsOf(shownList), AnnotationSelection({ h, nh }));
    EXPECT_EQ(notesOf(shownList), AnnotationSelection({ n, nh }));
    EXPECT_EQ(selectAllOf(shownList).size(), 4);

    AnnotationSelection selection;
    toggleSelection(selection, h);
    toggleSelection(selection, n);
    // Toggling h a second time removes it again, which leaves only n.
    toggleSelection(selection, h);
    EXPECT_EQ(selection, AnnotationSelection({ n }));

    // The same content built again (a refresh) is a different value.
    Annotation hAgain = h;
    // Only the id differs from h, yet the selection does not contain the copy.
    hAgain.id = QUuid::createUuid();
    EXPECT_FALSE(AnnotationSelection({ h }).contains(hAgain));
}

TEST(AnnotationSelectionTest, orderedSelectionFollowsTheBookThenCreationDate)
{
    const Annotation a = dated("a", 5), b = dated("b", 1), c = dated("c", 3), stale1 = dated("stale1", 9),
                     stale2 = dated("stale2", 2);
    // Selected annotations that are still in the list come in list order: a, then c, while b is
    // not selected. The stale ones follow, oldest first, so stale2 (dated 2) comes before stale1
    // (dated 9).
    EXPECT_EQ(textsOf(orderedSelection({ c, a, stale1, stale2 }, { a, b, c })),
        QStringList({ "a", "c", "stale2", "stale1" }));
}

TEST(AnnotationPaneTextsTest, headerBarsScopesAndEmptyStates)
{
    // Metrics with a zero count are left out. Here notes and words are dropped below, while the
    // word count shows when it is nonzero.
    const AnnotationTally onlyHighlights { 3, 3, 0, 0, 12 };
    EXPECT_EQ(headerMetrics(onlyHighlights),
        (QList<HeaderMetric> {
            { 3, "highlights", NamedColor::Yellow, "highlights" }, { 12, "words", std::nullopt, "words" } }));
    const AnnotationTally mixed { 4, 1, 1, 1, 0 };
    EXPECT_EQ(headerMetrics(mixed),
        (QList<HeaderMetric> { { 1, "highlights", NamedColor::Yellow, "highlights" },
            { 1, "highlights with notes", NamedColor::Blue, "notesWithHighlight" },
            { 1, "notes", NamedColor::Green, "notes" } }));

    // A genre is shown only when present, non-empty and not "Unknown".
    EXPECT_TRUE(showsGenre(QStringLiteral("Poetry")));
    EXPECT_FALSE(showsGenre(QStringLiteral("Unknown")));
    EXPECT_FALSE(showsGenre(QString()));
    EXPECT_FALSE(showsGenre(std::nullopt));

    EXPECT_EQ(showingText(3, 10), "Showing 3 of 10");
    EXPECT_EQ(selectionText(1), "1 selected");
    // Only a count of 1 takes the singular; 0 uses the plural.
    EXPECT_EQ(refreshSucceededMessage(1), "Refreshed 1 annotation");
    EXPECT_EQ(refreshSucceededMessage(0), "Refreshed 0 annotations");

    struct Case {
        int total, shown;
        bool active;
        int selected;
        QStringList titles;
    };
    // Export All is always offered. Filtered appears only when filters are active and at least one
    // annotation is shown, and Selected appears only when something is selected.
    const Case cases[] = {
        { 10, 10, false, 0, { "Export All (10)" } },
        { 10, 3, true, 0, { "Export All (10)", "Export Filtered (3)" } },
        { 10, 0, true, 5, { "Export All (10)", "Export Selected (5)" } },
        { 10, 10, false, 5, { "Export All (10)", "Export Selected (5)" } },
        { 10, 4, true, 2, { "Export All (10)", "Export Filtered (4)", "Export Selected (2)" } },
    };
    for (const Case& c : cases) {
        QStringList titles;
        for (const ExportScopeEntry& entry : exportScopes(c.total, c.shown, c.active, c.selected))
            titles.append(entry.title);
        EXPECT_EQ(titles, c.titles);
    }

    // Only the filtered empty state suggests clearing filters; otherwise the subtitle is empty.
    EXPECT_EQ(annotationEmptyState(true),
        (EmptyState { "highlighter", "No matching highlights", "Try clearing the filters above." }));
    EXPECT_EQ(annotationEmptyState(false), (EmptyState { "highlighter", "No highlights in this book", QString() }));

    AnnotationFilter f;
    // A default filter is inactive, and setting any single field makes it active. This includes a
    // search of one space, since search text is not trimmed.
    EXPECT_FALSE(filtersActive(f));
    f.hideCopiedHighlights = true;
    EXPECT_TRUE(filtersActive(f));
    EXPECT_TRUE(filtersActive(withRange(DateRange::LastYear)));
    EXPECT_TRUE(filtersActive(withSearch(" ")));
    EXPECT_TRUE(filtersActive(withType(AnnotationKind::note)));
}

TEST(AnnotationListIndexTest, typingAndErasingKeepTheRowsAFreshIndexFinds)
{
    // The index remembers the matches of earlier needles and narrows from them: every step of
    // typing, erasing and replacing must show what an index without that memory shows.
    const QStringList words = { "River", "rivière", "quiet", "QUIETER", "lantern", "the", "Straße", "stream" };
    QList<Annotation> annotations;
    // The test builds 300 annotations. Every fifth has a note and kind 3, every eleventh has no
    // passage, and the dates i*37%101 repeat, which gives date ties.
    for (int i = 0; i < 300; ++i) {
        const QString text = words[i % words.size()] + u' ' + words[(i * 7 + 3) % words.size()];
        const bool hasNote = i % 5 == 0;
        annotations.append(makeAnnotation(hasNote ? 3 : 2, double(i * 37 % 101),
            i % 11 == 0 ? std::optional<QString>() : std::optional<QString>(text),
            hasNote ? std::optional<QString>(words[(i + 5) % words.size()]) : std::nullopt));
    }
    // The needles are typed and erased letter by letter, then jump to unrelated or shorter
    // needles. The empty needles in between must reset whatever the index remembers.
    const QStringList needles = { "r", "ri", "riv", "rive", "river", "rive", "riv", "ri", "r", "", "q", "qu", "quiet",
        "quieter", "uiet", "e", "the", "he ", "strasse", "str", "s", "t", "te", "tern", "lantern", "antern", "" };
    for (const bool ignoresAccents : { false, true }) {
        const LocalizedText text(english);
        const AnnotationListIndex remembering(annotations, text, ignoresAccents);
        for (const AnnotationSortOption sort : optionValues<AnnotationSortOption>()) {
            for (const QString& needle : needles) {
                // A fresh index is built for every needle, so it has no memory to narrow from.
                const AnnotationListIndex fresh(annotations, text, ignoresAccents);
                const AnnotationFilter filter = withSearch(needle);
                EXPECT_EQ(filteredAnnotationPositions(remembering, filter, std::nullopt, {}, sort),
                    filteredAnnotationPositions(fresh, filter, std::nullopt, {}, sort))
                    << needle.toStdString() << " " << optionName(sort).toStdString() << " " << ignoresAccents;
            }
        }
    }
}

TEST(AnnotationListIndexTest, searchFindsTheNeedleInsideOnePassageOrNote)
{
    // The index looks for a needle by its rarest unit and checks the whole needle around it: the
    // needle must lie inside one passage or one note, with its rare unit anywhere in it, near
    // either end of a text, typed on from a shorter needle or looked for afresh.
    const QChar rare(0xFFFF);
    const QList<Annotation> annotations = {
        makeAnnotation(3, 1.0, QStringLiteral("red fox"), QStringLiteral("lazy dog")),
        makeAnnotation(2, 2.0, QStringLiteral("Fox"), std::nullopt),
        makeAnnotation(1, 3.0, std::nullopt, QStringLiteral("dogma")),
        makeAnnotation(2, 4.0, QString(), std::nullopt),
        makeAnnotation(2, 5.0, std::nullopt, std::nullopt),
        makeAnnotation(3, 6.0, QStringLiteral("ends in x"), QStringLiteral("x") + rare + QStringLiteral("y")),
        // Long enough to be walked several units a step, with pairs of units that start no needle.
        makeAnnotation(2, 7.0, QStringLiteral("the quick brown fox jumps over the lazy dog and then the ox"),
            QStringLiteral("th th th th th th th th thee")),
    };
    // As vectors: QList's comparison hands memcmp a null pointer for an empty list.
    const auto plain = [&](const QString& needle) {
        // This is a brute-force reference: it lowercases each passage and note on its own and
        // checks for a plain substring, without folding accents.
        std::vector<qsizetype> positions;
        for (qsizetype i = 0; i < annotations.size(); ++i) {
            const Annotation& a = annotations[i];
            const auto holds = [&](const std::optional<QString>& s) { return s && s->toLower().contains(needle); };
            if (holds(a.selectedText) || holds(a.note))
                positions.push_back(i);
        }
        return positions;
    };
    // Needles such as "foxlazy", "fox lazy", "xl" and "ogd" would only match across the seam
    // between a passage and its note, so they must find nothing there.
    const QStringList needles = { "fox", "foxlazy", "fox lazy", "x", "xl", "xfox", "ogd", "dog", "dogm", "o", "od", "g",
        "x" + QString(rare), "x" + QString(rare) + "y", QString(rare), "zzz", "lazy dog", "red", "y dog", "d f", "mazy",
        "the q", "then the ox", "the ox", "he la", "the x", "thee", "th thee", "n th" };
    const LocalizedText text(english);
    const AnnotationListIndex remembering(annotations, text);
    for (const QString& needle : needles) {
        const AnnotationListIndex fresh(annotations, text);
        const AnnotationFilter filter = withSearch(needle);
        // With no sort, positions come back in list order, which matches the ascending order that
        // plain builds.
        const QList<qsizetype> found = filteredAnnotationPositions(fresh, filter, std::nullopt, {}, std::nullopt);
        EXPECT_EQ(std::vector<qsizetype>(found.begin(), found.end()), plain(needle)) << needle.toStdString();
        const QList<qsizetype> remembered
            = filteredAnnotationPositions(remembering, filter, std::nullopt, {}, std::nullopt);
        EXPECT_EQ(std::vector<qsizetype>(remembered.begin(), remembered.end()), plain(needle)) << needle.toStdString();
    }
    // An empty passage counts as a text: a needle that folds to nothing finds every annotation with one.
    const AnnotationListIndex index(annotations, text, true);
    EXPECT_EQ(filteredAnnotationPositions(index, withSearch(QStringLiteral("\u0301")), std::nullopt, {}, std::nullopt),
        (QList<qsizetype> { 0, 1, 2, 3, 5, 6 }));
}

TEST(AnnotationListIndexTest, eachDateOrderFollowsFromTheOtherAsASortGivesIt)
{
    // Asked for one date order, the index derives the other from it; ties on the date keep the
    // book's order and the undated come last, exactly as sorting gives them.
    QList<Annotation> annotations;
    for (int i = 0; i < 200; ++i) {
        // Every ninth annotation, starting at 4, is undated. The dates i*7%23 take only 23 values
        // across 200 rows, so many annotations tie.
        const std::optional<double> date = i % 9 == 4 ? std::nullopt : std::optional<double>(double(i * 7 % 23));
        annotations.append(makeAnnotation(2, date, QStringLiteral("a%1").arg(i)));
    }
    const LocalizedText text(english);
    for (const auto& [first, second] :
        { std::pair { AnnotationSortOption::DateNewest, AnnotationSortOption::DateOldest },
            std::pair { AnnotationSortOption::DateOldest, AnnotationSortOption::DateNewest } }) {
        // Both indexes are rebuilt for each pair, so neither carries an order from the previous
        // pass.
        const AnnotationListIndex sorted(annotations, text);
        const AnnotationListIndex derived(annotations, text);
        // Asking for the first order leaves it in the index, so the second order is derived from
        // it. The index named sorted is asked for the second order directly, with nothing to
        // derive from.
        derived.order(first);
        EXPECT_EQ(derived.order(second), sorted.order(second)) << optionName(second).toStdString();
    }
}
