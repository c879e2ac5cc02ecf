/*
 * Checks that the export command's filter and sort options give exactly the lists the app's own
 * filtering functions give for the same library. SetUp writes a library through the rig's fixture,
 * marks three annotations as copied, and loads the library back, with the placeholder for an
 * orphaned annotation included. Each test builds the expected list with filteredAnnotations or
 * filteredBooks. It renders that list with jsonExport, combinedText, plainText or csv and compares
 * the command's standard output with it byte for byte. Options used outside their scope must exit
 * with 2 and print nothing on standard output.
 */
#include "browse/annotation_list.h"
#include "browse/library_list.h"
#include "export/book_export.h"
#include "export/json_export.h"
#include "export/multi_book_export.h"
#include "prefs/copied_annotations_store.h"
#include "support/cli_run.h"
#include "support/reader_rig.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

using namespace pagelark;

using test::CliRun;

// The command line's filters are the app's own: each row runs `export` with some options and
// compares what it wrote with the sidebar's or the pane's list for the same choices, computed
// here from the same library.
class ExportFilterCliTest : public ::testing::Test, public test::ReaderRig {
protected:
    void SetUp() override
    {
        // Dates are counted back from the current time, so each date window keeps the same members
        // whenever the test runs; a fixed past date would sooner or later fall outside every
        // window.
        const double now = appleSecondsFromDate(QDateTime::currentDateTimeUtc());
        const double day = 86400;
        fixture
            .addBook({ .assetId = "walden", .title = "Walden", .author = "Henry David Thoreau", .genre = "Philosophy" })
            .addBook({ .assetId = "mind", .title = "Meditations", .author = "Marcus Aurelius", .genre = "Philosophy" })
            .addBook({ .assetId = "moby", .title = "Moby-Dick", .author = "Herman Melville", .genre = "Fiction" })
            .addBook({ .assetId = "plain", .title = "Untagged", .author = "Anon" });
        // Walden: every kind, dates spread over two years, one undated, texts to search and sort.
        const struct {
            // Ages of 2, 10, 20, 45, 100, 200 and 500 days put some annotations inside and some
            // outside each window of 7, 30, 90 and 365 days. For seven days only w1, at 2 days, is
            // inside, and w7 has no date at all.
            const char *text, *note;
            qint64 type;
            double age; // days; negative: no date
            const char* uuid;
        } walden[] = {
            { "Simplify, simplify.", nullptr, 2, 2, "w1" },
            { "Pond life", "A note on the pond", 3, 10, "w2" },
            { nullptr, "Only a note about the pond", 1, 45, "w3" },
            { "Beans and economy", nullptr, 2, 100, "w4" },
            { "An old highlight", nullptr, 2, 200, "w5" },
            { "Ancient pond", nullptr, 2, 500, "w6" },
            { "Undated pond", nullptr, 2, -1, "w7" },
            { "zebra", "Zebra note", 3, 20, "w8" },
        };
        // Locations run from 1 to 8 in table order, since ++location runs before each use.
        int location = 0;
        for (const auto& a : walden) {
            fixture.addAnnotation({ .assetId = "walden",
                .selectedText = a.text ? std::optional<QString>(a.text) : std::nullopt,
                .note = a.note ? std::optional<QString>(a.note) : std::nullopt,
                .type = a.type,
                .location = QString::number(++location),
                .creationDate = a.age < 0 ? std::nullopt : std::optional(now - a.age * day),
                .uuid = a.uuid });
        }
        // Meditations gets three highlights, Thought 0 to Thought 2, at locations 0 to 2 and one
        // to three days old, so all of them fall inside every window.
        for (int i = 0; i < 3; ++i)
            fixture.addAnnotation({ .assetId = "mind",
                .selectedText = QStringLiteral("Thought %1").arg(i),
                .location = QString::number(i),
                .creationDate = now - (i + 1) * day,
                .uuid = QStringLiteral("m%1").arg(i) });
        fixture.addAnnotation({ .assetId = "moby",
            .selectedText = "Call me Ishmael.",
            .location = "1",
            .creationDate = now - 300 * day,
            .uuid = "b1" });
        // Untagged has no genre, and its only annotation has no date.
        fixture.addAnnotation({ .assetId = "plain", .selectedText = "A pond", .location = "1", .uuid = "p1" });
        // An annotation whose book is not in the library.
        fixture.addAnnotation({ .assetId = "ghost", .selectedText = "Orphaned", .location = "1", .uuid = "g1" });
        ASSERT_TRUE(fixture.write());

        // Marked as copied in the app: two highlights and a standalone note (which stays shown).
        CopiedAnnotationsStore copied(defaults);
        for (const char* uuid : { "w1", "w4", "w3" })
            copied.setCopied(true, QString::fromLatin1(uuid));
        // The expected lists use the store's own set of marks, the same input the pane passes to
        // filteredAnnotations.
        copiedUuids = copied.copied();

        // Expected lists come from the library as it is read back, not from the fixture tables, so
        // both sides see the same parsing and the placeholder book for ghost.
        auto loaded = reader.loadLiveLibrary(true);
        ASSERT_TRUE(loaded);
        library = loaded.value();
    }

    CliRun run(const QStringList& arguments) const
    {
        return test::runProgram(PAGELARK_CLI, QStringList { "--data-folder", documents(), "--no-backup" } + arguments,
            { { "PAGELARK_PROFILE_DIR", profile.path() }, { "LC_ALL", "en_US.UTF-8" } });
    }

    const Book& book(const QString& assetId) const
    {
        // The asset id must be in library, since the result of find_if is dereferenced without a
        // check.
        return *std::find_if(library.begin(), library.end(), [&](const Book& b) { return b.assetId == assetId; });
    }

    QList<Book> withoutOrphans() const
    {
        // The copy is filtered, and library itself keeps the placeholder for the rows that include
        // orphans.
        QList<Book> books = library;
        books.removeIf([](const Book& b) { return b.isPlaceholder(); });
        return books;
    }

    QList<Book> library; // orphans included
    // These are the uuids marked as copied, passed as is to filteredAnnotations.
    QSet<QString> copiedUuids;
};

TEST_F(ExportFilterCliTest, BookOptionsAreThePanesFilters)
{
    // Sets one field of the filter per argument; a row's {} filter is the pane with nothing
    // chosen.
    const auto filter = [](std::optional<std::int64_t> kind, DateRange range, QString search, bool hideCopied) {
        AnnotationFilter f;
        f.kind = kind;
        f.dateRange = range;
        f.searchText = search;
        f.hideCopiedHighlights = hideCopied;
        return f;
    };
    // Type and sort take either the internal name (textAZ, dateNewest) or the label (Note with
    // Highlight, Date (Oldest)); --since takes a day count that stands for one of the pane's fixed
    // ranges.
    const struct {
        QStringList options;
        AnnotationFilter filter;
        std::optional<AnnotationSortOption> sort;
    } cases[] = {
        { {}, {}, std::nullopt },
        { { "--type", "highlight" }, filter(AnnotationKind::highlight, DateRange::AllTime, "", false), std::nullopt },
        { { "--type", "Note with Highlight" }, filter(AnnotationKind::noteWithHighlight, DateRange::AllTime, "", false),
            std::nullopt },
        { { "--type", "note" }, filter(AnnotationKind::note, DateRange::AllTime, "", false), std::nullopt },
        { { "--since", "7" }, filter(std::nullopt, DateRange::Last7Days, "", false), std::nullopt },
        { { "--since", "30" }, filter(std::nullopt, DateRange::Last30Days, "", false), std::nullopt },
        { { "--since", "90" }, filter(std::nullopt, DateRange::Last3Months, "", false), std::nullopt },
        { { "--since", "365" }, filter(std::nullopt, DateRange::LastYear, "", false), std::nullopt },
        { { "--search", "POND" }, filter(std::nullopt, DateRange::AllTime, "POND", false), std::nullopt },
        { { "--hide-copied" }, filter(std::nullopt, DateRange::AllTime, "", true), std::nullopt },
        { { "--sort", "textAZ" }, {}, AnnotationSortOption::TextAZ },
        { { "--sort", "Date (Oldest)" }, {}, AnnotationSortOption::DateOldest },
        { { "--type", "highlight", "--since", "365", "--search", "o", "--sort", "dateNewest" },
            filter(AnnotationKind::highlight, DateRange::LastYear, "o", false), AnnotationSortOption::DateNewest },
        { { "--hide-copied", "--sort", "textZA", "--since", "90" },
            filter(std::nullopt, DateRange::Last3Months, "", true), AnnotationSortOption::TextZA },
    };
    const Book& walden = book("walden");
    for (const auto& c : cases) {
        // The expected list is computed here, in this process, from the loaded copy of walden.
        const QList<Annotation> shown = filteredAnnotations(walden.annotations, c.filter, copiedUuids, c.sort);
        const CliRun result = run(QStringList { "export", "--book", "walden", "--format", "json" } + c.options);
        ASSERT_EQ(result.exitCode, 0) << c.options.join(' ').toStdString() << result.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(result.out), jsonExport(walden, shown)) << c.options.join(' ').toStdString();
        // The rows are not all alike: each filter shows something and leaves something out.
        if (!c.options.isEmpty() && !c.options.contains("--sort")) {
            // Rows that only sort keep every annotation, so only filtering rows must show fewer;
            // the row without options is skipped for the same reason.
            EXPECT_LT(shown.size(), walden.annotations.size()) << c.options.join(' ').toStdString();
        }
        // An empty result would make any filter look right, so every row must keep at least one
        // annotation.
        EXPECT_FALSE(shown.isEmpty()) << c.options.join(' ').toStdString();
    }
}

TEST_F(ExportFilterCliTest, AllOptionsAreTheSidebarsFilters)
{
    // Each row gives the sidebar state its options stand for: the genre (allGenresEntry when none
    // is given), the search text, the sort (AnnotationCount by default), and whether orphans
    // count.
    const struct {
        QStringList options;
        QString genre;
        QString search;
        BookSortOption sort;
        bool orphans;
    } cases[] = {
        { {}, allGenresEntry, "", BookSortOption::AnnotationCount, false },
        { { "--genre", "Philosophy" }, "Philosophy", "", BookSortOption::AnnotationCount, false },
        { { "--search", "thoreau" }, allGenresEntry, "thoreau", BookSortOption::AnnotationCount, false },
        { { "--search", "MO" }, allGenresEntry, "MO", BookSortOption::AnnotationCount, false },
        { { "--sort", "title" }, allGenresEntry, "", BookSortOption::Title, false },
        { { "--sort", "Most Recent" }, allGenresEntry, "", BookSortOption::MostRecent, false },
        { { "--sort", "oldest", "--genre", "Philosophy" }, "Philosophy", "", BookSortOption::Oldest, false },
        { { "--include-orphans", "--sort", "authorDesc" }, allGenresEntry, "", BookSortOption::AuthorDesc, true },
    };
    for (const auto& c : cases) {
        // Without --include-orphans the expected list starts from withoutOrphans, so the
        // placeholder for ghost is left out.
        const QList<Book> shown
            = filteredBooks(c.orphans ? library : withoutOrphans(), false, c.genre, c.search, c.sort);
        const CliRun result = run(QStringList { "export", "--all", "--format", "json" } + c.options);
        ASSERT_EQ(result.exitCode, 0) << c.options.join(' ').toStdString() << result.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(result.out), combinedText(shown, ExportFormat::Json))
            << c.options.join(' ').toStdString();
        EXPECT_FALSE(shown.isEmpty());
    }
}

TEST_F(ExportFilterCliTest, OrphansNeedIncludeOrphans)
{
    // Relies on the ghost annotation having produced a placeholder book in library.
    const Book& orphan = *std::find_if(library.begin(), library.end(), [](const Book& b) { return b.isPlaceholder(); });
    const CliRun without = run({ "export", "--book", orphan.assetId });
    // Without --include-orphans the orphan's asset id fails with exit code 1, as an unknown book
    // does.
    EXPECT_EQ(without.exitCode, 1);
    const CliRun with = run({ "export", "--book", orphan.assetId, "--include-orphans", "--format", "text" });
    EXPECT_EQ(with.exitCode, 0) << with.err.toStdString();
    // Text format with every annotation of the orphan: no filter applies.
    EXPECT_EQ(QString::fromUtf8(with.out), plainText(orphan, orphan.annotations));
}

TEST_F(ExportFilterCliTest, IsoDatesInCsv)
{
    const CliRun result = run({ "export", "--book", "mind", "--format", "csv", "--iso-dates" });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Equality alone would still pass if neither the command nor csv() honoured isoDates, so the
    // raw bytes are also checked below.
    EXPECT_EQ(QString::fromUtf8(result.out), csv(book("mind"), book("mind").annotations, { .isoDates = true }));
    // The output must hold a timestamp ending in Z right before a quoted "2" that ends a row, so
    // the flag really changes the date text.
    EXPECT_TRUE(result.out.contains("Z\",\"2\"\n")) << result.out.toStdString();
}

TEST_F(ExportFilterCliTest, OptionsOutsideTheirScopeAreBadUsage)
{
    // Annotation options (--type, --since, --hide-copied) belong to --book, and --genre belongs to
    // --all. 14 is not one of 7, 30, 90 or 365, bookmark is not a type, title is a book sort while
    // textAZ is an annotation sort, and --iso-dates is allowed only for one book in csv.
    const QStringList cases[] = {
        { "--all", "--type", "note" },
        { "--all", "--since", "7" },
        { "--all", "--hide-copied" },
        { "--book", "walden", "--genre", "Philosophy" },
        { "--book", "walden", "--since", "14" },
        { "--book", "walden", "--type", "bookmark" },
        { "--book", "walden", "--sort", "title" },
        { "--all", "--sort", "textAZ" },
        { "--all", "--iso-dates" },
        { "--book", "walden", "--format", "json", "--iso-dates" },
    };
    for (const QStringList& options : cases) {
        const CliRun result = run(QStringList { "export" } + options);
        EXPECT_EQ(result.exitCode, 2) << options.join(' ').toStdString();
        EXPECT_EQ(result.out, "") << options.join(' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty());
    }
}

} // namespace
