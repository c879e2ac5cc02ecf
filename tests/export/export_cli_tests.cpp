#include "export/book_export.h"
#include "golden.h"
#include "support/apple_books_fixture.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using pagelark::test::AppleBooksFixture;
using pagelark::test::FixtureAnnotation;
using pagelark::test::FixtureBook;

using pagelark::test::CliRun;

// Runs the real pagelark-cli against an Apple Books-shaped folder, with its own profile and a
// pinned locale and zone so dates read the same everywhere.
class ExportCommandTest : public ::testing::Test {
protected:
    QTemporaryDir root;

    void SetUp() override
    {
        AppleBooksFixture fixture(root.filePath("Documents"));
        // 2025-03-01 08:30 UTC is 9:30 in Berlin.
        const double march1 = 762510600;
        fixture.addBook({ .assetId = "one", .title = "One Note", .author = "Ann Author" })
            .addBook({ .assetId = "three", .title = "Three \"Quoted\"", .author = "Bo Writer" })
            .addBook({ .assetId = "two", .title = "", .author = "" })
            .addAnnotation({ .assetId = "one",
                .note = "Only a note",
                .type = 1,
                .location = "10",
                .creationDate = march1,
                .uuid = "u1" })
            .addAnnotation({ .assetId = "three",
                .selectedText = "First \"line\"\nsecond line",
                .location = "3",
                .creationDate = march1 + 60,
                .uuid = "u2" })
            .addAnnotation({ .assetId = "three",
                .selectedText = "Later",
                .note = "Two\nlines",
                .type = 3,
                .location = "7",
                .creationDate = march1 + 3600,
                .uuid = "u3" })
            .addAnnotation({ .assetId = "three",
                .selectedText = "Earlier",
                .location = "1",
                .creationDate = march1 - 86400,
                .uuid = "u4" })
            .addAnnotation({ .assetId = "two",
                .selectedText = "Untitled highlight",
                .location = "5",
                .creationDate = march1,
                .uuid = "u5" })
            .addAnnotation({ .assetId = "two", .selectedText = "Deleted", .location = "6", .deleted = 1 });
        ASSERT_TRUE(fixture.write());
    }

    CliRun run(const QStringList& arguments) const
    {
        return pagelark::test::runProgram(PAGELARK_CLI,
            QStringList { "--data-folder", root.filePath("Documents") } + arguments,
            { { "PAGELARK_PROFILE_DIR", root.filePath("profile") }, { "LC_ALL", "en_US.UTF-8" },
                { "TZ", "Europe/Berlin" } });
    }
};

TEST_F(ExportCommandTest, AllBooksInLibraryOrderInEachFormat)
{
    const struct {
        const char* format;
        const char* golden;
    } cases[] = { { "markdown", "cli_all.md" }, { "text", "cli_all.txt" }, { "csv", "cli_all.csv" },
        { "json", "cli_all.json" }, { "html", "cli_all.html" } };
    for (const auto& c : cases) {
        const CliRun result = run({ "export", "--all", "--format", c.format });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.err, "");
        pagelark::test::expectMatchesGolden(c.golden, QString::fromUtf8(result.out));
    }
}

TEST_F(ExportCommandTest, OneBookToAFile)
{
    const QString path = root.filePath("Three - Annotations.csv");
    const CliRun result = run({ "export", "--book", "three", "--format", "csv", "--output", path });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    pagelark::test::expectMatchesGolden("cli_book.csv", QString::fromUtf8(file.readAll()));

    // Markdown is the default format.
    const CliRun markdown = run({ "export", "--book", "one" });
    EXPECT_EQ(markdown.exitCode, 0);
    EXPECT_TRUE(markdown.out.startsWith("# One Note\n**Author:** Ann Author\n\n**Total Annotations:** 1\n"))
        << markdown.out.toStdString();
}

TEST_F(ExportCommandTest, UnwritableDestinationFailsAndLeavesNoFile)
{
    QFile blocker(root.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QStringList& scope : { QStringList { "--all" }, QStringList { "--book", "three" } }) {
        const QString path = root.filePath("not-a-folder/out.md");
        const CliRun result = run(QStringList { "export" } + scope + QStringList { "--output", path });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.startsWith("Failed to ")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("not-a-folder/out.md")) << result.err.toStdString();
        EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
    }
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "not-a-folder" });
}

TEST_F(ExportCommandTest, BadUsageAndUnknownBooks)
{
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        { { "export" }, 2 },
        { { "export", "--all", "--book", "one" }, 2 },
        { { "export", "--all", "--format", "pdf" }, 2 },
        { { "export", "--book" }, 2 },
        { { "export", "--all", "--output" }, 2 },
        { { "export", "--all", "--colour" }, 2 },
        { { "export", "--book", "nowhere" }, 1 },
    };
    for (const auto& c : cases) {
        const CliRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.out, "") << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty()) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(ExportCommandTest, MissingDatabasesAreReported)
{
    QDir(root.filePath("Documents/BKLibrary")).removeRecursively();
    const CliRun result = run({ "export", "--all" });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith("Books database not found.")) << result.err.toStdString();
    EXPECT_EQ(result.out, "");
}

} // namespace
