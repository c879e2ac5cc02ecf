/*
 * Checks how combinedText joins several books' exports into one text, and what combinedFileName
 * calls the result. Markdown and plain text must equal each book's own export joined by a fixed
 * separator. The other formats are compared whole with stored golden files, and the empty list has
 * a fixed shape in each format.
 */
#include "export/multi_book_export.h"

#include "export/book_export.h"
#include "export_fixture.h"
#include "golden.h"
#include "support/pinned_locale.h"

#include <gtest/gtest.h>

using namespace pagelark;

namespace {

TEST(CombinedExport, FormatsMatchTheirGoldenFiles)
{
    // One locale and time zone are pinned so that dates in the golden files come out the same on
    // every machine.
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    const QList<Book> books { test::walden(), test::quotedTitle(), test::untitled() };
    test::expectMatchesGolden("combined.md", combinedText(books, ExportFormat::Markdown));
    test::expectMatchesGolden("combined.txt", combinedText(books, ExportFormat::PlainText));
    test::expectMatchesGolden("combined.csv", combinedText(books, ExportFormat::Csv));
    test::expectMatchesGolden("combined.json", combinedText(books, ExportFormat::Json));
    test::expectMatchesGolden("combined.html", combinedText(books, ExportFormat::Html));
    // The same books with ISO dates, kept as a golden file of its own.
    test::expectMatchesGolden("combined-iso.csv", combinedText(books, ExportFormat::Csv, { .isoDates = true }));
}

TEST(CombinedExport, JoinsThePerBookTextsWithTheirSeparators)
{
    test::PinnedLocale pinned;
    const Book first = test::walden();
    const Book second = test::quotedTitle();
    // Markdown texts are joined by two newlines, plain text by three.
    EXPECT_EQ(combinedText({ first, second }, ExportFormat::Markdown),
        markdown(first, first.annotations) + "\n\n" + markdown(second, second.annotations));
    EXPECT_EQ(combinedText({ first, second }, ExportFormat::PlainText),
        plainText(first, first.annotations) + "\n\n\n" + plainText(second, second.annotations));
    // One book alone is exactly that book's own export.
    EXPECT_EQ(combinedText({ first }, ExportFormat::Markdown), markdown(first, first.annotations));
    EXPECT_EQ(combinedText({ first }, ExportFormat::PlainText), plainText(first, first.annotations));
}

TEST(CombinedExport, NoBooks)
{
    EXPECT_EQ(combinedText({}, ExportFormat::Markdown), "");
    EXPECT_EQ(combinedText({}, ExportFormat::PlainText), "");
    // CSV keeps its header row even when no row follows it, as with the untitled fixture, which
    // has no annotations.
    EXPECT_EQ(combinedText({ test::untitled() }, ExportFormat::Csv),
        "\"Book\",\"Author\",\"Index\",\"Type\",\"Highlight\",\"Note\",\"Date\",\"Word Count\"\n");
    // JSON still writes an empty books array and the version field.
    EXPECT_EQ(combinedText({}, ExportFormat::Json), "{\n    \"books\": [\n    ],\n    \"version\": 1\n}\n");
    const QString page = combinedText({}, ExportFormat::Html);
    EXPECT_TRUE(page.contains("<p class=\"empty\">No books.</p>")) << page.toStdString();
    // With no books the HTML page has no navigation block.
    EXPECT_FALSE(page.contains("<nav"));
}

TEST(CombinedExport, FileNames)
{
    EXPECT_EQ(combinedFileName(ExportFormat::Markdown), "Library Annotations.md");
    EXPECT_EQ(combinedFileName(ExportFormat::PlainText), "Library Annotations.txt");
    EXPECT_EQ(combinedFileName(ExportFormat::Csv), "Library Annotations.csv");
    EXPECT_EQ(combinedFileName(ExportFormat::Json), "Library Annotations.json");
    EXPECT_EQ(combinedFileName(ExportFormat::Html), "Library Annotations.html");
}

} // namespace
