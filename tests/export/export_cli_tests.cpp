/*
 * Runs the built command-line program as a child process against a small fixture library written
 * fresh for each test, and checks its exit code, standard output, standard error and the files it
 * leaves behind. Every test goes through the fixture's run helper, which adds the data folder, a
 * private profile folder, a pinned locale and zone, and an optional per-file size limit. Full
 * exports are compared with golden files. Error cases check the exit codes (2 for bad usage, 1 for
 * a failing request) and the exact messages, and they check that existing files stay byte for byte
 * the same.
 */
#include "export/book_export.h"
#include "golden.h"
#include "support/apple_books_fixture.h"
#include "support/cli_run.h"
#include "support/file_contents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using pagelark::test::AppleBooksFixture;
using pagelark::test::FixtureAnnotation;
using pagelark::test::FixtureBook;
using pagelark::test::readFile;
using pagelark::test::writeFile;

using pagelark::test::CliRun;

// Runs the real pagelark-cli against an Apple Books-shaped folder, with its own profile and a
// pinned locale and zone so dates read the same everywhere.
class ExportCommandTest : public ::testing::Test {
protected:
    // Holds the whole scratch tree: library, profile and exported files. Tests list its entries,
    // so any file the command leaves here shows up.
    QTemporaryDir root;

    void SetUp() override
    {
        // Books and annotations are gathered by the chained calls and put on disk by write() at
        // the end, so every add must come before that call.
        AppleBooksFixture fixture(root.filePath("Documents"));
        // 2025-03-01 08:30 UTC is 9:30 in Berlin.
        const double march1 = 762510600;
        // The annotations of three sit at locations 3, 7 and 1, with dates one minute after, one
        // hour after and one day before march1, so the golden files pin whatever order the export
        // emits. Quotes and line breaks reach each format's escaping. The last annotation is
        // marked deleted and has no uuid.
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
        // A fatal failure in SetUp stops it, and GoogleTest then skips the test body.
        ASSERT_TRUE(fixture.write());
    }

    // `fileSizeLimit` caps every file the command writes.
    CliRun run(const QStringList& arguments, rlim_t fileSizeLimit = 0) const
    {
        // Each call starts a fresh process with --data-folder placed before the caller's
        // arguments; PAGELARK_PROFILE_DIR keeps the command's settings and backups inside root.
        return pagelark::test::runProgram(PAGELARK_CLI,
            QStringList { "--data-folder", root.filePath("Documents") } + arguments,
            { { "PAGELARK_PROFILE_DIR", root.filePath("profile") }, { "LC_ALL", "en_US.UTF-8" },
                { "TZ", "Europe/Berlin" } },
            fileSizeLimit);
    }
};

TEST_F(ExportCommandTest, AllBooksInLibraryOrderInEachFormat)
{
    // All five formats read the same fixture, so the goldens differ only by format.
    const struct {
        const char* format;
        const char* golden;
    } cases[] = { { "markdown", "cli_all.md" }, { "text", "cli_all.txt" }, { "csv", "cli_all.csv" },
        { "json", "cli_all.json" }, { "html", "cli_all.html" } };
    // One fresh process runs per format; standard error must be empty as well, so a warning
    // printed beside a good export fails the row.
    for (const auto& c : cases) {
        const CliRun result = run({ "export", "--all", "--format", c.format });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.err, "");
        pagelark::test::expectMatchesGolden(c.golden, QString::fromUtf8(result.out));
    }
}

TEST_F(ExportCommandTest, OneBookToAFile)
{
    // Once --output is given, nothing may go to standard output; the file alone carries the
    // export.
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
    // Only the prefix is pinned: the title line, the bold author, a blank line and the count for
    // the single annotation of one.
    EXPECT_TRUE(markdown.out.startsWith("# One Note\n**Author:** Ann Author\n\n**Total Annotations:** 1\n"))
        << markdown.out.toStdString();
}

TEST_F(ExportCommandTest, UnwritableDestinationFailsAndLeavesNoFile)
{
    // A plain file named not-a-folder makes any path below it impossible to create, for --all and
    // for a single book alike.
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
        // Exactly one newline: the failure is one line that names the path.
        EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
    }
    // Only the blocker remains among root's files, hidden ones included, so a failed export
    // creates nothing there.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "not-a-folder" });
}

TEST_F(ExportCommandTest, BadUsageAndUnknownBooks)
{
    // Exit code 2 covers usage errors: no scope, both scopes, an unknown format, an option without
    // its value, and an unknown option. Exit code 1 covers a well-formed request that fails, here
    // an asset id missing from the library.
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
    // Deleting the BKLibrary folder must make the command stop with this message first on standard
    // error and nothing on standard output.
    QDir(root.filePath("Documents/BKLibrary")).removeRecursively();
    const CliRun result = run({ "export", "--all" });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith("Books database not found.")) << result.err.toStdString();
    EXPECT_EQ(result.out, "");
}

TEST_F(ExportCommandTest, AFullDiskKeepsTheOldFileAndFails)
{
    // Rollback mode: reading in WAL mode would need a 32 KB file of SQLite's own.
    ASSERT_TRUE(pagelark::test::leaveWriteAheadLogMode(AppleBooksFixture(root.filePath("Documents"))));
    const QString path = root.filePath("export.md");
    // The old content is known beforehand, so a partly written or truncated file can be told apart
    // from an untouched one.
    ASSERT_TRUE(writeFile(path, "an older export"));
    // The two scopes report the same failure under different prefixes, and each is checked in
    // full.
    const struct {
        QStringList scope;
        QString prefix;
    } cases[] = {
        { { "--all" }, "Failed to export books: " },
        { { "--book", "three" }, "Failed to save file: " },
    };
    for (const auto& c : cases) {
        // The 200-byte cap on every file the command writes is below either export's size, so the
        // write fails with EFBIG, which is reported as File too large.
        const CliRun result = run(QStringList { "export", "--no-backup", "-o", path } + c.scope, 200);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.toStdString(), (c.prefix + path + ": File too large\n").toStdString());
        EXPECT_EQ(readFile(path), "an older export");
    }
    // Only export.md matches export*, so no partial copy under a related name survives either
    // failure.
    EXPECT_EQ(QDir(root.path()).entryList({ "export*" }, QDir::Files | QDir::Hidden), QStringList { "export.md" });
}

TEST_F(ExportCommandTest, PipesAndDevicesAreWrittenInPlace)
{
    const QString fifo = root.filePath("export.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader is there before the writer comes, and never waits: whatever the command does
    // with the path, the test cannot hang.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const CliRun result = run({ "export", "--all", "-o", fifo });
    QByteArray received;
    char buffer[4096];
    // Reading stops when read returns 0 (no writer left) or -1 (EAGAIN once the non-blocking end
    // is drained); the command has already exited, so all it wrote is waiting in the pipe.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    ::close(reader);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    pagelark::test::expectMatchesGolden("cli_all.md", QString::fromUtf8(received));
    struct stat info { };
    // lstat does not follow links and reports the path itself: the export wrote through the FIFO
    // rather than putting a regular file in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "still the reader's FIFO";

    // /dev/stdout is this command's own standard output: here the test's pipe.
    const CliRun toStandardOutput = run({ "export", "--all", "-o", "/dev/stdout" });
    EXPECT_EQ(toStandardOutput.exitCode, 0) << toStandardOutput.err.toStdString();
    pagelark::test::expectMatchesGolden("cli_all.md", QString::fromUtf8(toStandardOutput.out));
}

TEST_F(ExportCommandTest, RefusesPagelarksOwnFilesAndTheBooksDatabases)
{
    ASSERT_EQ(run({ "books" }).exitCode, 0); // writes the backup
    ASSERT_TRUE(writeFile(root.filePath("profile/data/MetadataCache.json"), "{}"));
    ASSERT_TRUE(writeFile(root.filePath("profile/preferences/com.pagelark.Pagelark.json"), "{}"));
    const AppleBooksFixture books(root.filePath("Documents"));
    // The -wal and -shm paths are refused with a message that names the database they belong to.
    const QString companion
        = "That belongs to the SQLite database " + books.annotationsPath() + "; Pagelark never writes over one.";
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        { root.filePath("profile/data/PagelarkBackup.json"), "That is Pagelark's own backup file." },
        { root.filePath("profile/data/MetadataCache.json"), "That is Pagelark's own metadata cache." },
        { root.filePath("profile/preferences/com.pagelark.Pagelark.json"), "That is Pagelark's own preferences file." },
        { books.annotationsPath(), "That is an SQLite database; Pagelark never writes over one." },
        { books.libraryPath(), "That is an SQLite database; Pagelark never writes over one." },
        { books.annotationsPath() + "-wal", companion },
        { books.annotationsPath() + "-shm", companion },
    };
    for (const auto& c : cases) {
        // Whether a path exists beforehand or not, its existence and content must both stay the
        // same, so the command may not even create a refused path.
        const bool existed = QFileInfo::exists(c.path);
        const QByteArray before = readFile(c.path);
        const CliRun result = run({ "export", "--all", "--no-backup", "-o", c.path });
        EXPECT_EQ(result.exitCode, 1) << c.path.toStdString();
        EXPECT_EQ(
            result.err.toStdString(), ("Failed to export books: " + c.path + ": " + c.reason + "\n").toStdString());
        EXPECT_EQ(QFileInfo::exists(c.path), existed) << c.path.toStdString();
        EXPECT_EQ(readFile(c.path), before) << c.path.toStdString();
    }
}

} // namespace
