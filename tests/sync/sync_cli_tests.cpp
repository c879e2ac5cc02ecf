/*
 * Runs the built command-line program's sync subcommand as a child process against a temporary
 * Apple Books-shaped data folder, then checks its exit code, its stdout summary, its stderr
 * messages and the notes files it leaves behind. Each test gets a fresh profile and root folder,
 * and SetUp writes two books with one annotation each through the fixture. run() appends the data
 * folder, the no-backup flag, a profile directory variable and a C.UTF-8 locale to every
 * invocation. Tests that need changed input add rows to the fixture and call write() again before
 * the next run, because write() recreates both databases from the fixture's whole lists.
 */
#include "metadata/metadata_cache_store.h"
#include "support/apple_books_fixture.h"
#include "support/cli_run.h"
#include "support/temp_profile.h"
#include "sync/front_matter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using namespace pagelark;
using test::AppleBooksFixture;

using test::CliRun;

// Returns an empty array when the file cannot be opened, so a missing note fails the later
// comparison instead of throwing here.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `pagelark-cli sync` on an Apple Books-shaped folder, as a scheduled job would run it.
class SyncCommandTest : public ::testing::Test {
protected:
    // run() passes this path as PAGELARK_PROFILE_DIR to each child process.
    test::TempProfile profile;
    QTemporaryDir root;
    // Declared after root on purpose: members initialise in declaration order, so root already
    // exists when its filePath is taken here.
    AppleBooksFixture fixture { root.filePath("Documents") };

    // The tests never create this folder themselves; BadFoldersAndTemplates checks that rejected
    // runs leave it absent.
    QString notes() const { return root.filePath("Notes"); }
    QString note(const QString& name) const { return notes() + u'/' + name; }

    void SetUp() override
    {
        fixture
            .addBook({ .assetId = "walden", .title = "Walden", .author = "Henry David Thoreau", .genre = "Philosophy" })
            .addBook({ .assetId = "moby", .title = "Moby-Dick", .author = "Herman Melville" })
            .addAnnotation({ .assetId = "walden",
                .selectedText = "Simplify, simplify.",
                .location = "1",
                .creationDate = 762510600,
                .style = 3,
                .uuid = "W1" })
            .addAnnotation({ .assetId = "moby",
                .selectedText = "Call me Ishmael.",
                .note = "Opening",
                .type = 3,
                .location = "1",
                .creationDate = 762510660,
                .style = 2,
                .uuid = "M1" });
        // An ASSERT in SetUp stops the test body, so no test runs against half-written databases.
        ASSERT_TRUE(fixture.write());
    }

    // `fileSizeLimit` runs the program as on a full disk: writes beyond that many bytes fail.
    CliRun run(const QStringList& arguments, rlim_t fileSizeLimit = 0) const
    {
        // The caller's arguments come first and the fixed options are appended after them; the
        // default limit of 0 is what every ordinary run uses.
        return test::runProgram(PAGELARK_CLI,
            QStringList { "sync" } + arguments
                + QStringList { "--data-folder", root.filePath("Documents"), "--no-backup" },
            { { "PAGELARK_PROFILE_DIR", profile.path() }, { "LC_ALL", "C.UTF-8" } }, fileSizeLimit);
    }
};

TEST_F(SyncCommandTest, SyncsEachBookWithItsCachedMetadataAndThenWritesNothing)
{
    BookMetadata metadata;
    metadata.isbn = "9780142437247";
    metadata.publisher = "Penguin";
    MetadataCacheStore cache(MetadataCacheStore::cacheURL());
    cache.store(metadata, "moby");
    // Waits for the stored entry to finish before a separate process is started to read the cache.
    cache.waitUntilIdle();

    const CliRun first = run({ notes() });
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The summary is compared byte for byte, with the notes path encoded as UTF-8.
    EXPECT_EQ(first.out, "Synced into " + notes().toUtf8() + ": 2 books: 2 written, 0 renamed, 0 unchanged.\n");
    EXPECT_EQ(QDir(notes()).entryList(QDir::Files),
        (QStringList { "Moby-Dick - Annotations.md", "Walden - Annotations.md" }));
    const QByteArray moby = bytesOf(note("Moby-Dick - Annotations.md"));
    EXPECT_TRUE(moby.contains("isbn: \"9780142437247\"\npublisher: \"Penguin\"\n")) << moby.toStdString();
    // The annotation's UUID "M1" appears lowercased as the block id "^m1".
    EXPECT_TRUE(moby.contains("*Note with Highlight · blue · 2025-03-01T08:31:00Z*\n\n> Call me Ishmael.\n\n"
                              "**Note:** Opening\n\n^m1\n"))
        << moby.toStdString();
    // Only Moby-Dick had cached metadata, so Walden's front matter must carry no isbn key.
    EXPECT_FALSE(bytesOf(note("Walden - Annotations.md")).contains("isbn"));

    // Every note is backdated one day, so any rewrite, even of identical bytes, would move its
    // modification time back to now and fail the check below.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const QString& name : QDir(notes()).entryList(QDir::Files)) {
        QFile file(note(name));
        // setFileTime works only on an open file, hence the ReadWrite open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    const CliRun second = run({ notes() });
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.endsWith(": 2 books: 0 written, 0 renamed, 2 unchanged.\n")) << second.out.toStdString();
    for (const QString& name : QDir(notes()).entryList(QDir::Files))
        EXPECT_EQ(QFileInfo(note(name)).lastModified(), past) << name.toStdString();
}

// The first run uses the built-in template into Notes, the second uses the shipped template file
// into Copy, and the two outputs must match byte for byte.
TEST_F(SyncCommandTest, TheDefaultTemplateIsTheShippedFile)
{
    // A copy of the shipped file renders exactly what the built-in default does.
    ASSERT_EQ(run({ notes() }).exitCode, 0);
    const CliRun copied = run({ root.filePath("Copy"), "--template", PAGELARK_DEFAULT_TEMPLATE });
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    for (const char* name : { "Walden - Annotations.md", "Moby-Dick - Annotations.md" })
        EXPECT_EQ(bytesOf(root.filePath("Copy/") + name), bytesOf(note(name))) << name;
}

TEST_F(SyncCommandTest, AFailedWriteKeepsTheOldFileNamesTheBookAndFails)
{
    ASSERT_EQ(run({ notes() }).exitCode, 0);
    const QByteArray walden = bytesOf(note("Walden - Annotations.md"));
    {
        QFile file(note("Walden - Annotations.md"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The reader's own line goes after the generated text, where a later sync has to keep it.
        file.write("My own notes.\n");
    }
    const QByteArray mine = walden + "My own notes.\n";

    // Walden grows past what the disk takes; Moby-Dick changes but stays small.
    const QString longText = QString(60000, u'w');
    // 60000 one-byte characters are more than the 40000-byte limit below, while Moby-Dick's
    // "Whale" stays far under it.
    fixture.addAnnotation(
        { .assetId = "walden", .selectedText = longText, .location = "2", .creationDate = 762510700, .uuid = "W2" });
    fixture.addAnnotation(
        { .assetId = "moby", .selectedText = "Whale", .location = "2", .creationDate = 762510700, .uuid = "M2" });
    ASSERT_TRUE(fixture.write());
    // Reading the databases needs their 32 KB shared-memory file; a 60 KB book does not fit.
    const CliRun full = run({ notes() }, 40000);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(
        full.err.startsWith("Could not sync \"Walden\" (walden): \"Walden - Annotations.md\" could not be written: "))
        << full.err.toStdString();
    // A single stderr line shows that only Walden failed and that the error was not reported
    // twice.
    EXPECT_EQ(full.err.count('\n'), 1) << full.err.toStdString();
    EXPECT_TRUE(full.out.contains("1 written")) << full.out.toStdString();
    // The failed write must leave Walden's old file exactly as it was, including the reader's
    // appended line.
    EXPECT_EQ(bytesOf(note("Walden - Annotations.md")), mine);
    EXPECT_TRUE(bytesOf(note("Moby-Dick - Annotations.md")).contains("> Whale"));
    // Counting hidden entries too, exactly two files shows that no partial or temporary file was
    // left behind by the failed write.
    EXPECT_EQ(QDir(notes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

    // With room again, the next run catches up and keeps the reader's words.
    const CliRun again = run({ notes() });
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    const QByteArray caughtUp = bytesOf(note("Walden - Annotations.md"));
    EXPECT_TRUE(caughtUp.contains(longText.toUtf8()));
    // The catch-up run must keep the reader's text after the end marker.
    EXPECT_TRUE(caughtUp.endsWith("<!-- pagelark:end -->\nMy own notes.\n"));
}

// Usage errors expect exit code 2 and folder or template problems expect 1; every case must print
// nothing on stdout and an error that starts with the given text.
TEST_F(SyncCommandTest, BadFoldersAndTemplates)
{
    QFile file(root.filePath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile broken(root.filePath("broken.tpl"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A section is opened and never closed, so parsing reaches the end of the file with the
    // section still open.
    broken.write("{{#ANNOTATION}}never closed\n");
    broken.close();
    const struct {
        QStringList arguments;
        int exitCode;
        QString error;
    } cases[] = {
        { {}, 2, "sync needs exactly one folder." },
        { { notes(), root.filePath("second") }, 2, "sync needs exactly one folder." },
        { { file.fileName() }, 1, QStringLiteral("\"%1\" is not a folder.").arg(file.fileName()) },
        { { root.filePath("no/such") }, 1,
            QStringLiteral("The folder \"%1\" does not exist.").arg(root.filePath("no/such")) },
        { { notes(), "--template", root.filePath("none.tpl") }, 1,
            QStringLiteral("The template \"%1\" cannot be used: there is no such file.")
                .arg(root.filePath("none.tpl")) },
        { { notes(), "--template", broken.fileName() }, 1,
            QStringLiteral("The template \"%1\" cannot be used: File ended before all sections were closed.")
                .arg(broken.fileName()) },
    };
    for (const auto& c : cases) {
        const CliRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.out, "") << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(result.err).startsWith(c.error)) << result.err.toStdString();
    }
    // None of the rejected runs may create the notes folder.
    EXPECT_FALSE(QFileInfo::exists(notes()));
}

} // namespace
