/*
 * Runs the built pagelark-cli as a child process against Apple Books style libraries that
 * AppleBooksFixture writes into a temporary folder, and checks stdout, stderr and exit codes: 0 on
 * success, 1 when data or output fails, 2 for bad usage. The CliTest fixture builds a two-book
 * library plus one annotation whose book is absent, and run() points HOME and PAGELARK_PROFILE_DIR
 * into that same folder. The last two tests run the sample library tool, then either read its demo
 * output through the CLI or compare its files across seeds.
 */
#include "support/apple_books_fixture.h"
#include "support/child_process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pagelark::test;

namespace {

// Outcome of one CLI run; exitCode stays -1 for a crash, so a crash can never pass as 0, 1 or 2.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real pagelark-cli with its own home and profile, so nothing of the user's is read.
class CliTest : public ::testing::Test {
protected:
    // fixture is initialized from documents(), which reads root; this only works because root is
    // declared before fixture, so keep that member order.
    CliTest()
        : fixture(documents())
    {
        fixture
            .addBook({ .assetId = QStringLiteral("WALDEN"),
                .title = QStringLiteral("Walden"),
                .author = QStringLiteral("Henry David Thoreau"),
                .genre = QStringLiteral("Philosophy"),
                .pageCount = 352 })
            .addBook({ .assetId = QStringLiteral("ODYSSEY"),
                .title = QStringLiteral("The Odyssey"),
                .author = QStringLiteral("Homer") });
        // Rows are asset, type, location and text. Walden's are stored out of reading order, with
        // chapter steps 100, 8 and 22; a plain string comparison would give /6/100, /6/22, /6/8,
        // so the expected first, middle, last needs the steps compared as numbers. LOST has no
        // book row, which makes it the orphan.
        const std::tuple<const char*, qint64, const char*, const char*> rows[] = {
            { "WALDEN", 2, "epubcfi(/6/100[c47]!/4/2,/1:0,/1:5)", "last" },
            { "WALDEN", 3, "epubcfi(/6/8[c2]!/4/2,/1:0,/1:5)", "first" },
            { "WALDEN", 1, "epubcfi(/6/22[c9]!/4/2,/1:0,/1:5)", "middle" },
            { "ODYSSEY", 2, "epubcfi(/6/4!/4/2,/1:0,/1:5)", "Sing to me of the man, Muse" },
            { "LOST", 2, "epubcfi(/6/4!/4/2,/1:0,/1:5)", "orphan" },
        };
        // Type 2 rows get no note and the others get "a note"; every row shares one creation date,
        // so the date cannot decide the order.
        for (const auto& [asset, type, location, text] : rows) {
            fixture.addAnnotation({ .assetId = QString::fromUtf8(asset),
                .selectedText = QString::fromUtf8(text),
                .note = type != 2 ? std::optional<QString>(QStringLiteral("a note")) : std::nullopt,
                .type = type,
                .location = QString::fromUtf8(location),
                .creationDate = 700000000 });
        }
        EXPECT_TRUE(fixture.write());
    }

    QString documents() const { return root.filePath(QStringLiteral("Documents")); }

    // A crash reads as exit code -1.
    CliRun run(QStringList args, QProcess&& process = QProcess())
    {
        // The profile folder set here is where the preferences test writes its broken file.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PAGELARK_PROFILE_DIR"), root.filePath(QStringLiteral("profile")));
        // The QProcess is taken as an rvalue so callers can set a stdout file, a size limit or a
        // child modifier before it starts.
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PAGELARK_CLI_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        // A crash or kill reports CrashExit, which maps to -1; output is read only after the
        // process has finished.
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
    }

    QTemporaryDir root;
    AppleBooksFixture fixture;
};

} // namespace

TEST_F(CliTest, booksListsTheLibraryMostAnnotatedFirst)
{
    const CliRun plain = run({ QStringLiteral("books"), QStringLiteral("--data-folder"), documents() });
    ASSERT_EQ(plain.exitCode, 0) << qPrintable(plain.err);
    const QStringList lines = plain.out.split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Title"))) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Walden")) && lines[1].contains(QStringLiteral("Philosophy")));
    // Counted as the sidebar counts: the note with a highlight is a highlight, not also a note.
    EXPECT_TRUE(lines[1].simplified().contains(QStringLiteral("Henry David Thoreau 2 1"))) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[1].trimmed().endsWith(QStringLiteral("WALDEN"))) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("The Odyssey")));
    // Without --include-orphans the LOST row is left out of both the table and the totals, which
    // count 3 + 1 annotations.
    EXPECT_FALSE(plain.out.contains(QStringLiteral("[Missing Book Data]")));
    EXPECT_TRUE(plain.out.contains(QStringLiteral("2 books, 4 annotations")));

    // Options may also come before the command.
    const CliRun json = run({ QStringLiteral("--data-folder"), documents(), QStringLiteral("books"),
        QStringLiteral("--json"), QStringLiteral("--include-orphans") });
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonArray books = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // With orphans the [Missing Book Data] entry makes three, and Walden stays first.
    ASSERT_EQ(books.size(), 3);
    const QJsonObject walden = books[0].toObject();
    EXPECT_EQ(walden[QStringLiteral("assetId")].toString(), QStringLiteral("WALDEN"));
    EXPECT_EQ(walden[QStringLiteral("pageCount")].toInt(), 352);
    // No book path is known for Walden, so the field is JSON null rather than an empty string.
    EXPECT_TRUE(walden[QStringLiteral("path")].isNull());
    // The type 3 row is the single note with highlight.
    EXPECT_EQ(walden[QStringLiteral("tally")][QStringLiteral("notesWithHighlight")].toInt(), 1);
    QStringList titles;
    for (const QJsonValue& book : books)
        titles << book[QStringLiteral("title")].toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("[Missing Book Data]")));
}

TEST_F(CliTest, bookShowsAnnotationsInReadingOrder)
{
    const CliRun plain
        = run({ QStringLiteral("book"), QStringLiteral("WALDEN"), QStringLiteral("--data-folder"), documents() });
    ASSERT_EQ(plain.exitCode, 0) << qPrintable(plain.err);
    // indexOf finds each text's first position; all three must be present and in that order.
    const qsizetype first = plain.out.indexOf(QStringLiteral("first"));
    const qsizetype middle = plain.out.indexOf(QStringLiteral("middle"));
    const qsizetype last = plain.out.indexOf(QStringLiteral("last"));
    EXPECT_TRUE(first >= 0 && first < middle && middle < last) << qPrintable(plain.out);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("[Note with Highlight")));

    // --json stands between the command and its asset ID here, so option position is tested too.
    const CliRun json = run({ QStringLiteral("book"), QStringLiteral("--json"), QStringLiteral("WALDEN"),
        QStringLiteral("--data-folder"), documents() });
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonArray annotations
        = QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("annotations")].toArray();
    QStringList texts;
    for (const QJsonValue& a : annotations)
        texts << a[QStringLiteral("selectedText")].toString();
    EXPECT_EQ(texts, QStringList({ QStringLiteral("first"), QStringLiteral("middle"), QStringLiteral("last") }));
    // The first annotation carries the /6/8 location, which belongs to the row inserted second.
    EXPECT_EQ(
        annotations[0][QStringLiteral("locationText")].toString(), QStringLiteral("epubcfi(/6/8[c2]!/4/2,/1:0,/1:5)"));
}

TEST_F(CliTest, reportsFailuresAndBadUsage)
{
    QDir(root.path()).mkpath(QStringLiteral("empty"));
    const QString empty = root.filePath(QStringLiteral("empty"));
    struct Case {
        QStringList args;
        int exitCode;
        const char* err;
    };
    // Exit 1 for a missing database, folder or book, and exit 2 for usage errors; err holds a
    // substring to find in stderr.
    const Case cases[] = {
        { { "books", "--data-folder", empty }, 1, "Books database not found.\n" },
        { { "book", "X", "--data-folder", empty }, 1, "Books database not found.\n" },
        { { "books", "--data-folder", root.filePath(QStringLiteral("nowhere")) }, 1, "does not exist" },
        { { "book", "NOBODY", "--data-folder", documents() }, 1, "NOBODY" },
        { { "book", "--data-folder", documents() }, 2, "exactly one asset ID" },
        { { "books", "--frobnicate" }, 2, "Unknown option 'frobnicate'.\n" },
        { { "shelve" }, 2, "Unknown command" },
        { {}, 2, "Usage: pagelark-cli" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const CliRun result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.err))) << qPrintable(result.err);
        // Only the exit-1 failures are held to a single stderr line.
        if (c.exitCode == 1) {
            EXPECT_EQ(result.err.count(u'\n'), 1) << "one sentence";
        }
    }
    // An unreadable database is one sentence too, and the file stays as it was.
    QFile library(fixture.libraryPath());
    // Overwrites the library database with repeated plain text.
    ASSERT_TRUE(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
    library.write(QByteArray("not a database at all, just text\n").repeated(20));
    library.close();
    // A snapshot of every file under Documents, compared after the run, so the failed open must
    // not create, change or remove anything there.
    const auto before = snapshotFiles(documents());
    const CliRun broken = run({ QStringLiteral("books"), QStringLiteral("--data-folder"), documents() });
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err, QStringLiteral("Cannot open Books database file.\n"));
    EXPECT_EQ(snapshotFiles(documents()), before);
}

TEST_F(CliTest, outputThatCannotBeWrittenFails)
{
    // Rollback mode: reading in WAL mode would need a 32 KB file of SQLite's own.
    ASSERT_TRUE(leaveWriteAheadLogMode(fixture));
    const QStringList books { QStringLiteral("books"), QStringLiteral("--no-backup"), QStringLiteral("--data-folder"),
        documents() };

    QProcess toFullFile;
    // With the 64-byte limit the table cannot fit, so writing stdout fails with the File too large
    // error the case expects.
    limitFileSize(toFullFile, 64);
    toFullFile.setStandardOutputFile(root.filePath(QStringLiteral("books.txt")));
    const CliRun full = run(books, std::move(toFullFile));
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err.toStdString(), "Failed to write the output: File too large\n");

    QProcess toClosedPipe;
    // Runs in the child before the CLI starts: stdout becomes the write end of a fresh pipe whose
    // read end is already closed, so every write gets Broken pipe, and a SIGPIPE death would read
    // as -1, not 1. If pipe() fails, stdout is left as it was.
    toClosedPipe.setChildProcessModifier([] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[0]); // nobody will ever read
            ::close(ends[1]);
        }
    });
    const CliRun closed = run(books, std::move(toClosedPipe));
    EXPECT_EQ(closed.exitCode, 1) << "not killed by SIGPIPE";
    EXPECT_EQ(closed.err.toStdString(), "Failed to write the output: Broken pipe\n");
}

TEST_F(CliTest, unreadablePreferencesAreReportedAndLeftAsTheyAre)
{
    // The file lies under the PAGELARK_PROFILE_DIR that run() sets.
    const QString preferences = root.filePath(QStringLiteral("profile/preferences/com.pagelark.Pagelark.json"));
    QDir().mkpath(QFileInfo(preferences).absolutePath());
    QFile file(preferences);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A JSON object followed by a stray x, so the whole file fails to parse.
    const QByteArray contents = R"({"BooksDataFolderBookmark": "/Users/me/Books"})"
                                "x";
    file.write(contents);
    file.close();

    const CliRun result = run({ QStringLiteral("books"), QStringLiteral("--data-folder"), documents() });
    // A bad preferences file only causes a warning: the command still succeeds using defaults.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(
        result.err.startsWith("The preferences file " + preferences + " cannot be read, so the defaults are used: "))
        << qPrintable(result.err);
    // The file is read back byte for byte, so the CLI must not replace it with defaults.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), contents);
}

TEST_F(CliTest, booksTableAlignsByDisplayWidth)
{
    // Wide (CJK) characters take two columns, a combining mark none; a title cut at the column's
    // 48 columns keeps no half of a wide character.
    const QString wide = root.filePath(QStringLiteral("Wide"));
    // A separate library in its own folder, so CliTest's two books stay out of this table.
    AppleBooksFixture library(wide);
    library
        .addBook({ .assetId = QStringLiteral("LONG"),
            .title = QStringLiteral("長").repeated(30),
            .author = QStringLiteral("Me") })
        .addBook({ .assetId = QStringLiteral("CAFE"),
            .title = QStringLiteral("Cafe\u0301 Society"),
            .author = QStringLiteral("Ann") })
        .addBook({ .assetId = QStringLiteral("NEKO"),
            .title = QStringLiteral("吾輩は猫である"),
            .author = QStringLiteral("夏目漱石") });
    // LONG gets types 2 and 3, both counted as highlights; CAFE's type 1 is a note, and NEKO's
    // type 2 is a highlight.
    const std::pair<const char*, qint64> kinds[] = { { "LONG", 2 }, { "LONG", 3 }, { "CAFE", 1 }, { "NEKO", 2 } };
    for (const auto& [asset, type] : kinds)
        library.addAnnotation(
            { .assetId = QString::fromUtf8(asset), .selectedText = QStringLiteral("t"), .type = type });
    ASSERT_TRUE(library.write());

    const CliRun result = run({ QStringLiteral("books"), QStringLiteral("--data-folder"), wide });
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.err);
    const auto spaces = [](int n) { return QString(n, u' '); };
    const auto line = [](const QStringList& paddedCells) { return paddedCells.join(QStringLiteral("  ")); };
    // Title cells fill 47 display columns: "Title" plus 42 spaces; 23 wide characters (46) plus
    // the one-column ellipsis; Cafe, a zero-width accent and Society (12) plus 35; seven wide
    // characters (14) plus 33. The author column is as wide as 夏目漱石 (8), counts are right-aligned
    // under their headers, and the empty genre is five spaces.
    const QStringList expected = {
        line({ "Title" + spaces(42), "Author  ", "Highlights", "Notes", "Genre", "Asset ID" }),
        line({ QStringLiteral("長").repeated(23) + u'…', "Me      ", spaces(9) + "2", "    0", spaces(5), "LONG" }),
        line({ "Cafe\u0301 Society" + spaces(35), "Ann     ", spaces(9) + "0", "    1", spaces(5), "CAFE" }),
        line({ "吾輩は猫である" + spaces(33), "夏目漱石", spaces(9) + "1", "    0", spaces(5), "NEKO" }),
    };
    // Only the header and the three book rows are compared; later lines are left unchecked.
    EXPECT_EQ(result.out.split(u'\n').mid(0, 4), expected) << qPrintable(result.out);
}

TEST_F(CliTest, optionsMayComeBeforeAnAction)
{
    // The value of --data-folder or --source is never taken for the action.
    const CliRun merge
        = run({ QStringLiteral("backup"), QStringLiteral("--data-folder"), documents(), QStringLiteral("merge") });
    ASSERT_EQ(merge.exitCode, 0) << qPrintable(merge.err);
    const CliRun status = run({ QStringLiteral("--no-backup"), QStringLiteral("backup"),
        QStringLiteral("--data-folder"), documents(), QStringLiteral("status"), QStringLiteral("--json") });
    ASSERT_EQ(status.exitCode, 0) << qPrintable(status.err);
    // status reports the fixture's two books.
    EXPECT_EQ(QJsonDocument::fromJson(status.out.toUtf8())[QStringLiteral("bookCount")].toInt(), 2);

    // An option the action does not take is named as such, wherever it stands.
    for (const QStringList& args : { QStringList { "backup", "--source", "backup", "status" },
             QStringList { "backup", "status", "--source", "backup" } }) {
        const CliRun wrong = run(args);
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_TRUE(wrong.err.startsWith(QStringLiteral("Unknown option 'source'.\n"))) << qPrintable(wrong.err);
    }
}

TEST_F(CliTest, helpListsCommandsAndOptions)
{
    // --help succeeds and prints to stdout, naming both the books and book commands.
    const CliRun general = run({ QStringLiteral("--help") });
    EXPECT_EQ(general.exitCode, 0);
    EXPECT_TRUE(general.out.contains(QStringLiteral("books")) && general.out.contains(QStringLiteral("book ")));
    const CliRun books = run({ QStringLiteral("books"), QStringLiteral("--help") });
    EXPECT_EQ(books.exitCode, 0);
    EXPECT_TRUE(
        books.out.contains(QStringLiteral("--include-orphans")) && books.out.contains(QStringLiteral("--data-folder")));
}

// Generates the demo library with the sample tool, then lists it through the CLI with orphans and
// annotations, checking how its awkward rows come out.
TEST(SampleLibrary, demoLoadsWithItsAwkwardRowsHandled)
{
    QTemporaryDir root;
    const QString output = root.filePath(QStringLiteral("sample"));
    QProcess tool;
    tool.start(QStringLiteral(PAGELARK_SAMPLE_TOOL_PATH), { QStringLiteral("--demo"), output });
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();

    QProcess cli;
    // Uses the same isolated HOME and profile as CliTest::run, set up by hand because this test
    // has no fixture.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("PAGELARK_PROFILE_DIR"), root.filePath(QStringLiteral("profile")));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(PAGELARK_CLI_PATH),
        { QStringLiteral("books"), QStringLiteral("--json"), QStringLiteral("--annotations"),
            QStringLiteral("--include-orphans"), QStringLiteral("--data-folder"),
            output + QStringLiteral("/Documents") });
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
    const QJsonArray books = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
    ASSERT_GE(books.size(), 10);

    QStringList titles;
    QStringList texts;
    int withEpub = 0;
    for (const QJsonValue& book : books) {
        titles << book[QStringLiteral("title")].toString();
        const QString path = book[QStringLiteral("path")].toString();
        // A book with a path must point at an unpacked EPUB folder that holds the container and
        // package files.
        if (!path.isEmpty()) {
            EXPECT_TRUE(QFile::exists(path + QStringLiteral("/META-INF/container.xml"))) << qPrintable(path);
            EXPECT_TRUE(QFile::exists(path + QStringLiteral("/OEBPS/content.opf"))) << qPrintable(path);
            ++withEpub;
        }
        for (const QJsonValue& a : book[QStringLiteral("annotations")].toArray())
            texts << a[QStringLiteral("selectedText")].toString();
    }
    EXPECT_GT(withEpub, 0);
    // The orphan and the PDF are listed; the stale duplicate and the book with no highlights are
    // not.
    EXPECT_TRUE(titles.contains(QStringLiteral("[Missing Book Data]")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Meeting notes (PDF)")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Stale duplicate row")));
    EXPECT_FALSE(titles.contains(QStringLiteral("The Art of War"))); // no highlights
    // A whitespace-only highlight is kept, while the removed highlight and the row without a book
    // are dropped.
    EXPECT_TRUE(texts.contains(QStringLiteral("   ")));
    EXPECT_FALSE(texts.contains(QStringLiteral("A highlight the reader removed again.")));
    EXPECT_FALSE(texts.contains(QStringLiteral("A row that lost its book entirely.")));
}

TEST(SampleLibrary, generatorIsDeterministic)
{
    QTemporaryDir root;
    // Runs the tool with 20 books, 500 annotations and the given seed, and keys the snapshot by
    // bare file name so runs in different folders can be compared.
    const auto generate = [&](const QString& name, const QString& seed) {
        QProcess tool;
        tool.start(QStringLiteral(PAGELARK_SAMPLE_TOOL_PATH),
            { QStringLiteral("--books"), QStringLiteral("20"), QStringLiteral("--annotations"), QStringLiteral("500"),
                QStringLiteral("--seed"), seed, root.filePath(name) });
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0);
        QMap<QString, QByteArray> files;
        const auto all = snapshotFiles(root.filePath(name));
        for (auto it = all.begin(); it != all.end(); ++it)
            files.insert(QFileInfo(it.key()).fileName(), it.value());
        return files;
    };
    const auto first = generate(QStringLiteral("a"), QStringLiteral("5"));
    // The output is two files.
    EXPECT_EQ(first.size(), 2);
    EXPECT_EQ(generate(QStringLiteral("b"), QStringLiteral("5")), first);
    // The same seed gives identical bytes, and another seed gives different ones.
    EXPECT_NE(generate(QStringLiteral("c"), QStringLiteral("6")), first);

    // It never overwrites a folder that holds something else.
    QFile other(root.filePath(QStringLiteral("mine/notes.txt")));
    QDir(root.path()).mkpath(QStringLiteral("mine"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    QProcess tool;
    // --demo into a folder that already holds notes.txt must fail with exit 1 and leave that file
    // in place.
    tool.start(
        QStringLiteral(PAGELARK_SAMPLE_TOOL_PATH), { QStringLiteral("--demo"), root.filePath(QStringLiteral("mine")) });
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("mine/notes.txt"))));
}
