/*
 * Tests AnnotationListModel over a five-annotation sample book. It checks card roles, filters that
 * update rows through insert and remove signals rather than resets, and selection that ignores
 * filters. It also checks the per-book hide-copied preference, chapter sections in reading order,
 * and accent-folding search. The fixture fixes the locale, the clock and time zone through the
 * date-context provider, and keeps hide-copied preferences in a hash keyed by id.
 * QAbstractItemModelTester in Fatal mode checks every change the model signals.
 */
#include "browse/annotation_list_model.h"
#include "browse_test_data.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// A fixed zone and time make the date-range filters give the same rows on every run.
const QTimeZone zone("Europe/Berlin");
const QDateTime now(QDate(2025, 5, 31), QTime(10, 0), zone);

double daysAgo(double days)
{
    // Apple-epoch seconds counted back from now, so daysAgo(1) is exactly one day before the fixed
    // time.
    return appleSecondsFromDate(now) - days * 86400;
}

Book sampleBook()
{
    // Kinds 2, 1 and 3 appear as Highlight, Note and Note with Highlight. Dates are 1, 3, 20 and
    // 200 days back, plus one undated passage, which sorts last under newest-first.
    return makeBook("Meditations", "Marcus Aurelius", QStringLiteral("Philosophy"),
        {
            makeAnnotation(
                2, daysAgo(1), QStringLiteral("You have power over your mind"), std::nullopt, QStringLiteral("u1")),
            makeAnnotation(1, daysAgo(3), std::nullopt, QStringLiteral("Remember this"), QStringLiteral("u2")),
            makeAnnotation(3, daysAgo(20), QStringLiteral("The happiness of your life"), QStringLiteral("on thoughts"),
                QStringLiteral("u3")),
            makeAnnotation(2, daysAgo(200), QStringLiteral("Waste no more time"), std::nullopt, QStringLiteral("u4")),
            makeAnnotation(2, std::nullopt, QStringLiteral("Undated passage"), std::nullopt, std::nullopt),
        });
}

// Also checks that NumberRole is each row's 1-based position, so every caller also checks
// renumbering after filtering.
QStringList numberedTexts(const AnnotationListModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        EXPECT_EQ(i.data(AnnotationListModel::NumberRole).toInt(), row + 1);
        texts.append(textKey(model.annotationAt(row)));
    }
    return texts;
}

struct AnnotationListModelTest : ::testing::Test {
    AnnotationListModel model;
    // Declared after model, so it is built from an already constructed model.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
    // Stands in for stored settings. A missing id reads as false.
    QHash<QString, bool> storedHideCopied;

    AnnotationListModelTest()
    {
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        model.setDateContextProvider([] { return DateContext { now, zone, QCalendar() }; });
        model.setHideCopiedPreference([this](const QString& id) { return storedHideCopied.value(id); },
            [this](bool hide, const QString& id) { storedHideCopied[id] = hide; });
        model.setBook(sampleBook());
    }
};

} // namespace

TEST_F(AnnotationListModelTest, cardsCarryWhatTheCardShows)
{
    EXPECT_EQ(numberedTexts(model),
        QStringList({ "You have power over your mind", "Remember this", "The happiness of your life",
            "Waste no more time", "Undated passage" }));
    const QModelIndex note = model.index(1);
    EXPECT_EQ(note.data(AnnotationListModel::TypeNameRole).toString(), "Note");
    EXPECT_EQ(note.data(AnnotationListModel::KindRole).toLongLong(), 1);
    EXPECT_FALSE(note.data(AnnotationListModel::SelectedTextRole).isValid());
    EXPECT_EQ(note.data(AnnotationListModel::NoteRole).toString(), "Remember this");
    EXPECT_EQ(note.data(AnnotationListModel::WordCountRole).toInt(), 2);
    EXPECT_EQ(note.data(AnnotationListModel::UuidRole).toString(), "u2");
    // The note carries no highlight colour and reports -1.
    EXPECT_EQ(note.data(AnnotationListModel::HighlightColorRole).toInt(), -1);
    EXPECT_FALSE(model.index(4).data(AnnotationListModel::CreationDateRole).isValid());

    EXPECT_EQ(model.displayTitle(), "Meditations");
    EXPECT_TRUE(model.showsGenre());
    EXPECT_EQ(model.highlightCount(), 3);
    EXPECT_EQ(model.notesWithHighlightCount(), 1);
    EXPECT_EQ(model.noteCount(), 1);
    EXPECT_EQ(model.headerMetricList().size(), 4);
    // Each kind and style once, in the book's order (none of the sample's has a style).
    QList<qlonglong> styledKinds;
    for (const QVariant& style : model.kindStyleList()) {
        styledKinds.append(style.toMap().value(QStringLiteral("kind")).toLongLong());
        EXPECT_FALSE(style.toMap().value(QStringLiteral("colorIndex")).isValid());
    }
    // Kinds appear in the order the book first holds them.
    EXPECT_EQ(styledKinds, QList<qlonglong>({ 2, 1, 3 }));
    // The type picker offers the kinds the book holds, by value.
    QStringList typeLabels;
    for (const OptionListModel::Option& option : model.typeOptions()->options())
        typeLabels.append(option.label);
    EXPECT_EQ(typeLabels, QStringList({ "All Types", "Highlight", "Note", "Note with Highlight" }));
    // -1 is the value of "All Types".
    EXPECT_EQ(model.typeOptions()->values(), QVariantList({ -1, 2, 1, 3 }));
    EXPECT_EQ(model.annotationSort(), AnnotationSortOption::DateNewest);
    EXPECT_FALSE(model.filtersActive());
    // With no filters and no selection, only the export of everything is offered.
    EXPECT_EQ(model.exportScopeList().size(), 1);
}

// The pane's cards are costly to build: rows that come back are added at the end and the rows
// already there take their new content, so a view rebinds the cards it shows.
TEST_F(AnnotationListModelTest, widenedFiltersAddRowsOnlyAtTheEnd)
{
    // "your" matches u1 and u3.
    model.setSearchText(QStringLiteral("your"));
    ASSERT_EQ(model.rowCount(), 2);
    // Whether each insertion comes after every row there was.
    QList<bool> atTheEnd;
    // An insertion counts as at the end when its first row equals the row count before it.
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted,
        [&](const QModelIndex&, int first, int) { atTheEnd.append(first == model.rowCount()); });
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setSearchText(QString());
    EXPECT_EQ(numberedTexts(model),
        QStringList({ "You have power over your mind", "Remember this", "The happiness of your life",
            "Waste no more time", "Undated passage" }));
    // After clearing the search, row 0 keeps u1 and row 1 takes "Remember this" in place of u3.
    // The other three rows arrive in one insertion at the end.
    EXPECT_EQ(atTheEnd, QList<bool>({ true }));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(AnnotationListModelTest, filtersNarrowRenumberAndReportWithoutResets)
{
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Last30Days keeps the annotations 1, 3 and 20 days old.
    model.setDateRange(DateRange::Last30Days);
    EXPECT_EQ(numberedTexts(model),
        QStringList({ "You have power over your mind", "Remember this", "The happiness of your life" }));
    // The search is case-insensitive and narrows the three rows to the two containing "your".
    model.setSearchText(QStringLiteral("YOUR"));
    EXPECT_EQ(numberedTexts(model), QStringList({ "You have power over your mind", "The happiness of your life" }));
    EXPECT_TRUE(model.filtersActive());
    // The total counts the whole book, not the date-filtered rows.
    EXPECT_EQ(model.showingText(), "Showing 2 of 5");
    model.setAnnotationSort(AnnotationSortOption::TextAZ);
    EXPECT_EQ(numberedTexts(model), QStringList({ "The happiness of your life", "You have power over your mind" }));
    // Neither remaining row is a plain note, so the list empties.
    model.setKindFilter(AnnotationKind::note);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.emptyStateTitle(), "No matching highlights");
    EXPECT_EQ(model.emptyStateMessage(), "Try clearing the filters above.");
    EXPECT_EQ(resets.count(), 0);

    model.setHideCopiedHighlights(true);
    // Clearing filters also turns hiding copied highlights off, and writes false to the stored
    // preference.
    model.clearFilters();
    EXPECT_FALSE(model.filtersActive());
    EXPECT_FALSE(model.hideCopiedHighlights());
    EXPECT_EQ(storedHideCopied.value(sampleBook().assetId), false);
    EXPECT_EQ(model.annotationSort(), AnnotationSortOption::TextAZ); // the order is not a filter
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(AnnotationListModelTest, hideCopiedFollowsTheCopiedSetAndIsStoredPerBook)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Hiding is off, so marking copies changes no rows. It sends one dataChanged carrying only
    // IsCopiedRole.
    model.setCopiedUuids({ "u1", "u2", "u3" });
    EXPECT_EQ(model.rowCount(), 5);
    // The cards' copied marks come from the model and redraw when the set changes.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int> { AnnotationListModel::IsCopiedRole });
    QStringList copiedTexts;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row).data(AnnotationListModel::IsCopiedRole).toBool())
            copiedTexts << model.index(row).data(AnnotationListModel::SelectedTextRole).toString();
    }
    EXPECT_EQ(copiedTexts.size(), 3); // a note too: only hiding is for highlights
    model.setHideCopiedHighlights(true);
    EXPECT_TRUE(storedHideCopied.value(model.assetId()));
    // u1 and u3 (a note with highlight) are hidden. u2 stays, because it is a plain note.
    EXPECT_EQ(numberedTexts(model), QStringList({ "Remember this", "Waste no more time", "Undated passage" }));
    model.setCopiedUuids({ "u4" });
    EXPECT_EQ(numberedTexts(model),
        QStringList(
            { "You have power over your mind", "Remember this", "The happiness of your life", "Undated passage" }));

    // Another book loads its own preference; coming back loads this one's again.
    model.setBook(makeBook("Other"));
    EXPECT_FALSE(model.hideCopiedHighlights());
    model.setBook(sampleBook());
    EXPECT_TRUE(model.hideCopiedHighlights());
}

TEST_F(AnnotationListModelTest, selectionIsNotNarrowedByFilters)
{
    // Selection is kept separately from the filters, so narrowing rows does not shrink it.
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 5);
    EXPECT_TRUE(model.index(0).data(AnnotationListModel::IsSelectedRole).toBool());
    model.setSearchText(QStringLiteral("your"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.selectionText(), "5 selected");
    EXPECT_EQ(model.annotationsForScope(ExportScope::Selected).size(), 5);
    QStringList titles;
    for (const QVariant& scope : model.exportScopeList())
        titles.append(scope.toMap().value("title").toString());
    EXPECT_EQ(titles, QStringList({ "Export All (5)", "Export Filtered (2)", "Export Selected (5)" }));
    EXPECT_EQ(textKey(model.annotationsForScope(ExportScope::Filtered).first()), "You have power over your mind");

    // Notes only among the last 7 days replaces the selection.
    model.clearFilters();
    // Only u1 and u2 fall within seven days, and of those only u2 is a plain note.
    model.setDateRange(DateRange::Last7Days);
    model.selectNotesOnly();
    EXPECT_EQ(textsOf(model.annotationsForScope(ExportScope::Selected)), QStringList({ "Remember this" }));
    model.setDateRange(DateRange::Last30Days);
    // Within 30 days, u1 and u3 count as highlights, including u3, a note with highlight.
    model.selectHighlightsOnly();
    EXPECT_EQ(textsOf(model.annotationsForScope(ExportScope::Selected)),
        QStringList({ "You have power over your mind", "The happiness of your life" }));

    // Row 0 is u1, which was selected, so toggling it leaves 1. Row 1 is u2, which was not, so the
    // count becomes 2.
    model.toggleSelection(0);
    EXPECT_EQ(model.selectedCount(), 1);
    model.toggleSelection(1);
    EXPECT_EQ(model.selectedCount(), 2);
    model.deselectAll();
    EXPECT_FALSE(model.hasSelection());
}

TEST_F(AnnotationListModelTest, anotherBookResetsThePaneButKeepsTheOrder)
{
    model.setSearchText(QStringLiteral("x"));
    model.setKindFilter(AnnotationKind::highlight);
    model.setDateRange(DateRange::LastYear);
    model.setAnnotationSort(AnnotationSortOption::DateOldest);
    model.selectAll();

    Book same = model.currentBook();
    same.annotations.removeLast();
    // The same asset id counts as the same book even with an annotation fewer, so the filters and
    // selection stay.
    model.setBook(same); // the same book again keeps the pane's state
    EXPECT_EQ(model.searchText(), "x");

    // A different book clears the search, kind, date range and selection, but the sort order
    // stays.
    model.setBook(makeBook("Empty", "x", std::nullopt, {}));
    EXPECT_EQ(model.searchText(), QString());
    EXPECT_EQ(model.kindFilter(), std::nullopt);
    EXPECT_EQ(model.dateRange(), DateRange::AllTime);
    EXPECT_FALSE(model.hasSelection());
    EXPECT_EQ(model.annotationSort(), AnnotationSortOption::DateOldest);
    EXPECT_EQ(model.emptyStateTitle(), "No highlights in this book");
    EXPECT_EQ(model.emptyStateMessage(), QString());
    EXPECT_FALSE(model.showsTypeFilter());
}

TEST_F(AnnotationListModelTest, chapterSectionsOnlyInReadingOrder)
{
    Book book = sampleBook();
    // Applied in the sample's order, which is also the default newest-first order, so rows and
    // chapters line up.
    const std::optional<QString> chapters[]
        = { QStringLiteral("I"), QStringLiteral("I"), std::nullopt, QStringLiteral("II"), QStringLiteral("II") };
    for (qsizetype i = 0; i < book.annotations.size(); ++i)
        book.annotations[i].chapter = chapters[i];
    model.setBook(book);
    const auto column = [&](int role) {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.index(row).data(role).toString();
        return values;
    };
    EXPECT_EQ(column(AnnotationListModel::ChapterRole), QStringList({ "I", "I", "", "II", "II" }));
    // Section headers are empty in any order other than reading order.
    EXPECT_EQ(column(AnnotationListModel::SectionRole), QStringList(5, QString()));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setAnnotationSort(AnnotationSortOption::ReadingOrder);
    EXPECT_EQ(numberedTexts(model),
        QStringList({ "You have power over your mind", "Remember this", "The happiness of your life",
            "Waste no more time", "Undated passage" }));
    EXPECT_EQ(column(AnnotationListModel::SectionRole), QStringList({ "I", "I", "", "II", "II" }));
    // The switch to reading order fills SectionRole, and the change is signalled so headers
    // redraw.
    ASSERT_FALSE(changed.isEmpty()); // views redraw their headers
    model.setAnnotationSort(AnnotationSortOption::DateOldest);
    EXPECT_EQ(column(AnnotationListModel::SectionRole), QStringList(5, QString()));
}

TEST_F(AnnotationListModelTest, searchIgnoringAccentsFoldsLikeTheLibrarySearch)
{
    Book book = sampleBook();
    book.annotations[0].selectedText = QStringLiteral("Le café naïf");
    book.annotations[1].note = QStringLiteral("ﬁnal STRASSE");
    model.setBook(book);
    // plain is the match count without accent folding, and ignoringAccents the count with it.
    const struct {
        const char* query;
        int plain, ignoringAccents;
    } cases[] = {
        { "café", 1, 1 },
        { "cafe", 0, 1 },
        { "NAIF", 0, 1 },
        { "naïf", 1, 1 },
        { "final", 1, 1 }, // the ligature
        { "straße", 1, 1 },
        { "xyz", 0, 0 },
    };
    for (const auto& c : cases) {
        model.setSearchText(QString::fromUtf8(c.query));
        model.setSearchIgnoresAccents(false);
        EXPECT_EQ(model.filteredCount(), c.plain) << c.query;
        model.setSearchIgnoresAccents(true);
        EXPECT_EQ(model.filteredCount(), c.ignoringAccents) << c.query;
    }
    model.clearFilters();
    // Ignoring accents survives clearFilters.
    EXPECT_TRUE(model.searchIgnoresAccents()); // a setting, not a filter
}
