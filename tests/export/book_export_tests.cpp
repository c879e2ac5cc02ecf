/*
 * Checks the single-book exporters and their helpers. Each text format is compared against golden
 * files or spot assertions. The ExportFormat tables shared by stored settings and the command line
 * are checked, along with suggested file names and saveText writing to disk. Output holding dates
 * is produced under PinnedLocale, which fixes locale and time zone for its lifetime, because dates
 * follow both. Books come from the export fixture. Tests pass the annotation list separately, and
 * that list, not book.annotations, decides what is written and how it is numbered. SaveTextTest
 * gives each test its own temporary folder.
 */
#include "export/book_export.h"
#include "export/html_export.h"
#include "export/json_export.h"

#include "export_fixture.h"
#include "golden.h"
#include "support/pinned_locale.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace pagelark;

namespace {

TEST(BookExport, FormatsMatchTheirGoldenFiles)
{
    // The golden files hold dates formatted in en_US in Berlin time. Pinning keeps the output
    // independent of the machine's settings.
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    const Book book = test::walden();
    test::expectMatchesGolden("walden.md", markdown(book, book.annotations));
    test::expectMatchesGolden("walden.txt", plainText(book, book.annotations));
    test::expectMatchesGolden("walden.csv", csv(book, book.annotations));
}

TEST(BookExport, EmptyListWithoutTitleOrAuthor)
{
    test::PinnedLocale pinned;
    const Book book = test::untitled();
    test::expectMatchesGolden("untitled.md", markdown(book, {}));
    test::expectMatchesGolden("untitled.txt", plainText(book, {}));
    // An empty list exports only the six-column CSV header, every field quoted, ending in a
    // newline.
    EXPECT_EQ(csv(book, {}), "\"Index\",\"Type\",\"Highlight\",\"Note\",\"Date\",\"Word Count\"\n");
}

TEST(BookExport, WritesOnlyTheGivenAnnotationsNumberedByPosition)
{
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    Book book = test::walden();
    // Numbering follows list position: annotations[4] becomes [1] and annotations[0] becomes [2].
    // annotations[4] has type 7, printed as "Type 7", and a line break in its text.
    const QList<Annotation> subset { book.annotations[4], book.annotations[0] };
    book.title = QStringLiteral("   "); // spaces are a title, written unchanged
    const QString text = plainText(book, subset);
    EXPECT_TRUE(text.startsWith("   \nAuthor: Henry David Thoreau\nTotal Annotations: 2\n"));
    EXPECT_TRUE(text.contains("[1] Type 7\n\n\"First line\nSecond line\"\n\n"));
    EXPECT_TRUE(text.contains("[2] Highlight\n\n\"Simplify, simplify.\"\n\n"));
    EXPECT_FALSE(text.contains("[3]"));
    EXPECT_EQ(csv(book, subset).count('\n'), 1 + 2 + 1); // header, two rows, one line break inside a text
    // exportText hands each format to the function of the same name, so the text is identical.
    EXPECT_EQ(exportText(book, subset, ExportFormat::Markdown), markdown(book, subset));
    EXPECT_EQ(exportText(book, subset, ExportFormat::Csv), csv(book, subset));
}

TEST(BookExport, CsvDatesFollowTheZone)
{
    const Book book = test::walden();
    const QList<Annotation> first { book.annotations[0] };
    // The same instant, 08:30 UTC on 1 March 2025, reads 12:30 AM in Los Angeles (UTC-8) and 08:30
    // in London (UTC+0), each in its locale's style.
    test::PinnedLocale pinned("en_US", "America/Los_Angeles");
    EXPECT_TRUE(csv(book, first).contains("\"Mar 1, 2025, 12:30 AM\"")) << csv(book, first).toStdString();
    // set repins in place while pinned is still alive.
    test::PinnedLocale::set("en_GB", "Europe/London");
    EXPECT_TRUE(csv(book, first).contains("\"1 Mar 2025, 08:30\"")) << csv(book, first).toStdString();
}

TEST(ExportFormatTest, NamesExtensionsAndSymbols)
{
    struct Case {
        ExportFormat format;
        int value;
        const char *name, *extension, *symbol, *type;
    };
    // The numbers are stored (the sheet's format index): new formats only ever come last.
    const Case cases[] = {
        { ExportFormat::Markdown, 0, "Markdown", "md", "doc.richtext", "text/markdown" },
        { ExportFormat::PlainText, 1, "Plain Text", "txt", "doc.text", "text/plain" },
        { ExportFormat::Csv, 2, "CSV", "csv", "tablecells", "text/csv" },
        { ExportFormat::Json, 3, "JSON", "json", "curlybraces", "application/json" },
        { ExportFormat::Html, 4, "HTML", "html", "chevron.left.forwardslash.chevron.right", "text/html" },
    };
    // Five values in enum order. The loop checks that position i in optionValues and the numeric
    // value agree.
    ASSERT_EQ(optionValues<ExportFormat>().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(optionValues<ExportFormat>()[i], c.format);
        EXPECT_EQ(int(c.format), c.value);
        EXPECT_EQ(optionEnglishLabel(c.format), c.name);
        EXPECT_EQ(fileExtension(c.format), c.extension);
        EXPECT_EQ(optionSymbol(c.format), c.symbol);
        EXPECT_EQ(contentType(c.format), c.type);
        // The command line takes the name or the extension; old stored forms are the labels.
        EXPECT_EQ(exportFormatNamed(optionName(c.format)), c.format);
        EXPECT_EQ(exportFormatNamed(c.extension), c.format);
        EXPECT_EQ(optionFromStored<ExportFormat>(QString::fromUtf8(c.name)), c.format);
    }
    EXPECT_EQ(optionName(ExportFormat::PlainText), "text");
    // The label Markdown is not accepted as a command-line name, and an unknown format such as pdf
    // gives nullopt.
    EXPECT_EQ(exportFormatNamed("Markdown"), std::nullopt);
    EXPECT_EQ(exportFormatNamed("pdf"), std::nullopt);
}

TEST(BookExport, JsonAndHtmlMatchTheirGoldenFiles)
{
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    const Book book = test::walden();
    test::expectMatchesGolden("walden.json", exportText(book, book.annotations, ExportFormat::Json));
    test::expectMatchesGolden("walden.html", exportText(book, book.annotations, ExportFormat::Html));
    test::expectMatchesGolden("untitled.html", htmlExport(test::untitled(), {}));
}

TEST(BookExport, JsonIsOneVersionedDocumentOfTheExportedAnnotations)
{
    const Book book = test::quotedTitle();
    Book walden = test::walden();
    const QList<Annotation> subset { walden.annotations[1], walden.annotations[0] };
    const QString text = jsonExport(walden, subset);
    // UTF-8 as it is, never \u escapes.
    EXPECT_TRUE(jsonExport(book, book.annotations).contains(QStringLiteral("Élan, naïveté, 日本語.")));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // The document is an object holding version 1 and a books array, here of one book.
    EXPECT_EQ(document.object().value("version"), 1);
    const QJsonArray books = document.object().value("books").toArray();
    ASSERT_EQ(books.size(), 1);
    const QJsonObject exported = books[0].toObject();
    // The document describes what it holds: two annotations in the order given.
    EXPECT_EQ(exported.value("annotationCount"), 2);
    // The tally counts by type over the two exported annotations only: one highlight and one note
    // with highlight.
    EXPECT_EQ(exported.value("tally").toObject().value("highlights"), 1);
    EXPECT_EQ(exported.value("tally").toObject().value("notesWithHighlight"), 1);
    const QJsonArray annotations = exported.value("annotations").toArray();
    ASSERT_EQ(annotations.size(), 2);
    // The first exported annotation is walden.annotations[1], the first in the subset, with its
    // pink color.
    EXPECT_EQ(annotations[0].toObject().value("annotationUuid"), *subset[0].annotationUuid);
    EXPECT_EQ(annotations[0].toObject().value("highlightColor"), "pink");
    // Record ids are drawn afresh on every load: an export leaves them out, so exporting the
    // same library twice gives the same file.
    EXPECT_FALSE(exported.contains("id"));
    EXPECT_FALSE(annotations[0].toObject().contains("id"));
    walden.annotations = subset;
    // With the book's annotations replaced by the subset, bookJson with ids omitted gives exactly
    // the exported object.
    EXPECT_EQ(bookJson(walden, true, RecordIds::omit), exported);
    EXPECT_TRUE(bookJson(walden, true).contains("id"));
}

TEST(BookExport, HtmlEscapesEveryTextAndLoadsNothing)
{
    test::PinnedLocale pinned;
    Book book;
    book.title = QStringLiteral("<script>alert('t')</script> & \"Co\"");
    book.author = QStringLiteral("<img src=x onerror=alert(1)>");
    book.annotations = {
        test::exportAnnotation(3, QStringLiteral("</blockquote><script>x</script>"),
            QStringLiteral("<a href=\"http://example.com/\">&amp;</a>"), std::nullopt),
    };
    // Both the single-book page and combinedHtml must escape the title, author, text and note.
    for (const QString& page : { htmlExport(book, book.annotations), combinedHtml({ book }) }) {
        EXPECT_FALSE(page.contains(QStringLiteral("<script")));
        EXPECT_FALSE(page.contains(QStringLiteral("<img")));
        EXPECT_FALSE(page.contains(QStringLiteral("<a href=\"http")));
        EXPECT_FALSE(page.contains(QStringLiteral("src=\"")));
        // No url( or @import: the stylesheet, print rules included, sits in the page and fetches
        // nothing.
        EXPECT_FALSE(page.contains(QStringLiteral("url(")));
        EXPECT_FALSE(page.contains(QStringLiteral("@import")));
        EXPECT_TRUE(
            page.contains(QStringLiteral("&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt; &amp; &quot;Co&quot;")));
        // Text that already holds an entity is escaped again, &amp; becoming &amp;amp;, so the
        // reader sees the characters as typed.
        EXPECT_TRUE(page.contains(QStringLiteral("&lt;a href=&quot;http://example.com/&quot;&gt;&amp;amp;&lt;/a&gt;")));
        EXPECT_TRUE(page.contains(QStringLiteral("@media print")));
    }
}

TEST(BookExport, CsvDatesInIso8601OnlyWhenAsked)
{
    test::PinnedLocale pinned("en_US", "America/Los_Angeles");
    const Book book = test::walden();
    const QString iso = csv(book, book.annotations, { .isoDates = true });
    // isoDates writes UTC with a Z suffix. The same annotation shows 12:30 AM local time without
    // it.
    EXPECT_TRUE(iso.contains("\"1\",\"Highlight\",\"Simplify, simplify.\",\"\",\"2025-03-01T08:30:00Z\",\"2\"\n"))
        << iso.toStdString();
    EXPECT_TRUE(iso.contains("\"4\",\"Deleted/Unknown\",\"\",\"\",\"\",\"0\"\n")); // still empty without a date
    EXPECT_EQ(exportText(book, book.annotations, ExportFormat::Csv, { .isoDates = true }), iso);
    // Off by default: the locale's style, byte for byte as before.
    EXPECT_EQ(csv(book, book.annotations), exportText(book, book.annotations, ExportFormat::Csv));
    EXPECT_TRUE(csv(book, book.annotations).contains("\"Mar 1, 2025, 12:30 AM\""));
}

TEST(SuggestedFileName, PartsForFilteredExportsAndUnsafeCharacters)
{
    struct Case {
        const char* title;
        int exported, total;
        const char *type, *date, *search;
        ExportFormat format;
        const char* expected;
    };
    // An empty type or date names no filter.
    const Case cases[] = {
        { "Walden", 12, 12, "", "", "", ExportFormat::Markdown, "Walden - Annotations.md" },
        { "Walden", 3, 12, "", "Last 7 Days", "pond", ExportFormat::Csv,
            "Walden - Last 7 Days - Filtered - Annotations.csv" },
        { "Walden", 3, 12, "Note", "", "", ExportFormat::PlainText, "Walden - Note - Annotations.txt" },
        { "Walden", 3, 12, "Highlight", "Last Year", "x", ExportFormat::Markdown,
            "Walden - Highlight - Last Year - Filtered - Annotations.md" },
        // A filter that still exports every annotation names nothing.
        { "Walden", 12, 12, "Highlight", "Last Year", "x", ExportFormat::Markdown, "Walden - Annotations.md" },
        // Hide-copied alone filters without naming anything.
        { "Walden", 5, 12, "", "", "", ExportFormat::Markdown, "Walden - Annotations.md" },
        { "", 1, 1, "", "", "", ExportFormat::Markdown, "Unknown Title - Annotations.md" },
        { "Part 1/2: Dawn", 1, 1, "", "", "", ExportFormat::Csv, "Part 1-2- Dawn - Annotations.csv" },
    };
    // "Filtered" appears only when there is a search and fewer than all annotations are exported.
    // Type and date parts appear when they are non-empty and exported is below total. An empty
    // title becomes Unknown Title, and "/" and ":" become "-".
    for (const Case& c : cases)
        EXPECT_EQ(suggestedFileName(c.title, c.exported, c.total, c.type, c.date, c.search, c.format), c.expected)
            << c.expected;
}

// Each test gets a fresh folder. entries lists hidden files too, so a leftover temporary file from
// saveText would show.
class SaveTextTest : public ::testing::Test {
protected:
    QTemporaryDir folder;

    QStringList entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(SaveTextTest, WritesUtf8AndReplacesAWholeFile)
{
    const QString path = folder.filePath("Walden - Annotations.md");
    QString error;
    ASSERT_TRUE(saveText(path, QStringLiteral("a much longer earlier text"), &error)) << error.toStdString();
    // The second, shorter text must replace the whole file; writing over the old bytes would leave
    // the tail of the first.
    ASSERT_TRUE(saveText(path, QStringLiteral("Élan — 日本語\n"), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xc3\x89lan \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"));
    // Only the target remains: no temporary or backup file sits beside it.
    EXPECT_EQ(entries(), QStringList { "Walden - Annotations.md" });
}

TEST_F(SaveTextTest, UnwritableDestinationsFailWithAReasonAndLeaveNothing)
{
    QFile blocker(folder.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString destinations[] = {
        folder.filePath("not-a-folder/out.md"), // parent is a file
        folder.filePath("missing/out.md"), // parent does not exist
        folder.path(), // a folder, not a file
        QStringLiteral("/proc/pagelark-export-test.md"), // no new files there, even for root
    };
    for (const QString& destination : destinations) {
        QString error;
        EXPECT_FALSE(saveText(destination, QStringLiteral("text"), &error)) << destination.toStdString();
        // The error names the path with native separators, then ": ", then a reason, which the
        // size check requires to be non-empty.
        EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators(destination) + ": ")) << error.toStdString();
        EXPECT_GT(error.size(), destination.size() + 2) << "no reason given";
        // folder.path() itself exists as a folder, so the check is that no file exists there.
        EXPECT_FALSE(QFile::exists(destination) && QFileInfo(destination).isFile()) << destination.toStdString();
    }
    EXPECT_EQ(entries(), QStringList { "not-a-folder" });
}

TEST_F(SaveTextTest, ReadOnlyFolderKeepsTheOldFile)
{
    const QString path = folder.filePath("sub/out.csv");
    QDir().mkpath(folder.filePath("sub"));
    ASSERT_TRUE(saveText(path, QStringLiteral("old"), nullptr));
    // sub loses write permission while out.csv itself keeps its own. The save must still fail and
    // leave the old bytes.
    QFile::setPermissions(folder.filePath("sub"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder.filePath("sub/probe"));
    if (probe.open(QIODevice::WriteOnly)) { // root ignores folder permissions
        probe.remove();
        // Write permission is restored before skipping so the temporary folder can be removed.
        QFile::setPermissions(
            folder.filePath("sub"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    QString error;
    EXPECT_FALSE(saveText(path, QStringLiteral("new"), &error));
    // Restored before the checks, so a failed ASSERT below still leaves a folder QTemporaryDir can
    // delete.
    QFile::setPermissions(
        folder.filePath("sub"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");
    // sub holds only out.csv: the failed save left no partial file.
    EXPECT_EQ(QDir(folder.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList { "out.csv" });
}

} // namespace
