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
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    const QList<Book> books { test::walden(), test::quotedTitle(), test::untitled() };
    test::expectMatchesGolden("combined.md", combinedText(books, ExportFormat::markdown));
    test::expectMatchesGolden("combined.txt", combinedText(books, ExportFormat::plainText));
    test::expectMatchesGolden("combined.csv", combinedText(books, ExportFormat::csv));
    test::expectMatchesGolden("combined.json", combinedText(books, ExportFormat::json));
    test::expectMatchesGolden("combined.html", combinedText(books, ExportFormat::html));
    test::expectMatchesGolden("combined-iso.csv", combinedText(books, ExportFormat::csv, { .isoDates = true }));
}

TEST(CombinedExport, JoinsThePerBookTextsWithTheirSeparators)
{
    test::PinnedLocale pinned;
    const Book first = test::walden();
    const Book second = test::quotedTitle();
    EXPECT_EQ(combinedText({ first, second }, ExportFormat::markdown),
        markdown(first, first.annotations) + "\n\n" + markdown(second, second.annotations));
    EXPECT_EQ(combinedText({ first, second }, ExportFormat::plainText),
        plainText(first, first.annotations) + "\n\n\n" + plainText(second, second.annotations));
    // One book alone is exactly that book's own export.
    EXPECT_EQ(combinedText({ first }, ExportFormat::markdown), markdown(first, first.annotations));
    EXPECT_EQ(combinedText({ first }, ExportFormat::plainText), plainText(first, first.annotations));
}

TEST(CombinedExport, NoBooks)
{
    EXPECT_EQ(combinedText({}, ExportFormat::markdown), "");
    EXPECT_EQ(combinedText({}, ExportFormat::plainText), "");
    EXPECT_EQ(combinedText({ test::untitled() }, ExportFormat::csv),
        "\"Book\",\"Author\",\"Index\",\"Type\",\"Highlight\",\"Note\",\"Date\",\"Word Count\"\n");
    EXPECT_EQ(combinedText({}, ExportFormat::json), "{\n    \"books\": [\n    ],\n    \"version\": 1\n}\n");
    const QString page = combinedText({}, ExportFormat::html);
    EXPECT_TRUE(page.contains("<p class=\"empty\">No books.</p>")) << page.toStdString();
    EXPECT_FALSE(page.contains("<nav"));
}

TEST(CombinedExport, FileNames)
{
    EXPECT_EQ(combinedFileName(ExportFormat::markdown), "Library Annotations.md");
    EXPECT_EQ(combinedFileName(ExportFormat::plainText), "Library Annotations.txt");
    EXPECT_EQ(combinedFileName(ExportFormat::csv), "Library Annotations.csv");
    EXPECT_EQ(combinedFileName(ExportFormat::json), "Library Annotations.json");
    EXPECT_EQ(combinedFileName(ExportFormat::html), "Library Annotations.html");
}

} // namespace
