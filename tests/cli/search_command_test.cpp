/*
 * Drives the built command-line program's search, book and export commands against an Apple Books
 * library written by AppleBooksFixture, and checks the chapter names the sample tool's libraries
 * yield. WaldenLibraryTest's constructor builds, under one temporary root, an unpacked EPUB folder
 * for Walden, two books and six annotations, then writes the library into the root's Documents
 * folder. run puts the command and --data-folder before every call's arguments. hits adds --json
 * and renders the parsed array as indented text, so a mismatch prints legibly. Expected hits are
 * built with hit and compared as whole arrays, order included.
 */
#include "support/apple_books_fixture.h"
#include "support/cli_process.h"
#include "support/epub_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pagelark::test;

namespace {

// Walden has its EPUB package on disk (a nav with two chapters after a title page), Moby-Dick's
// folder is gone (Apple Books' own chapter text names one of its passages), and one
// annotation's book is missing from the library.
class WaldenLibraryTest : public ::testing::Test {
protected:
    // fixture's initializer calls documents(), which reads root. This works only because root is
    // declared before fixture and so is constructed first.
    WaldenLibraryTest()
        : fixture(documents())
    {
        const QString walden = root.filePath(QStringLiteral("Books/Walden.epub"));
        // The spine orders title, economy, where. The nav written next links only economy and
        // where, so the title page falls under no chapter.
        writeEpubFolder(walden,
            QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0">
  <manifest>
    <item id="nav" href="nav.xhtml" properties="nav" media-type="application/xhtml+xml"/>
    <item id="title" href="title.xhtml" media-type="application/xhtml+xml"/>
    <item id="economy" href="economy.xhtml" media-type="application/xhtml+xml"/>
    <item id="where" href="where.xhtml" media-type="application/xhtml+xml"/>
  </manifest>
  <spine><itemref idref="title"/><itemref idref="economy"/><itemref idref="where"/></spine>
</package>)")
                .toUtf8());
        // The second link carries a #top fragment, yet W-2 still resolves to that chapter, as the
        // expected hits show.
        writeFile(walden + QStringLiteral("/OEBPS/nav.xhtml"), QByteArray(R"(<html><body><nav epub:type="toc"><ol>
            <li><a href="economy.xhtml">Economy</a></li>
            <li><a href="where.xhtml#top">Where I Lived, and What I Lived For</a></li></ol></nav></body></html>)"));
        // MOBY's path names a folder never created, so its chapters can come only from the
        // annotations' chapter column.
        fixture
            .addBook({ .assetId = QStringLiteral("WALDEN"),
                .title = QStringLiteral("Walden"),
                .author = QStringLiteral("Henry David Thoreau"),
                .path = walden })
            .addBook({ .assetId = QStringLiteral("MOBY"),
                .title = QStringLiteral("Moby-Dick"),
                .author = QStringLiteral("Herman Melville"),
                .path = root.filePath(QStringLiteral("Books/gone.epub")) });
        // Null pointers become nullopt, so those annotations store no note or chapter at all.
        const auto optional = [](const char* s) { return s ? std::optional(QString::fromUtf8(s)) : std::nullopt; };
        // Columns are asset id, uuid, EPUB CFI location, selected text, note, creation date and
        // chapter. In each CFI the step after /6 picks a spine item: /6/2 title, /6/4 economy,
        // /6/6 where. MOBY's dates (800000000 and later) exceed Walden's, which puts Moby-Dick
        // first. LOST names no added book, which makes L-1 an orphan.
        const std::tuple<const char*, const char*, const char*, const char*, const char*, double, const char*> rows[]
            = {
                  { "WALDEN", "W-2", "epubcfi(/6/6[where]!/4/2,/1:0,/1:9)", "I went to the woods", nullptr, 700000100,
                      nullptr },
                  // The package decides over Apple Books' text where it can place the location.
                  { "WALDEN", "W-1", "epubcfi(/6/4[economy]!/4/2,/1:0,/1:9)",
                      "The mass of men lead lives of quiet desperation.", "Café talk", 700000000, "Stale" },
                  { "WALDEN", "W-3", "epubcfi(/6/2[title]!/4/2,/1:0,/1:9)", "A naïve preface", nullptr, 700000200,
                      nullptr },
                  { "MOBY", "M-1", "epubcfi(/6/4!/4/2,/1:0,/1:9)", "Call me Ishmael. A NAIVE sailor.", nullptr,
                      800000000, "  Loomings\n" },
                  { "MOBY", "M-2", "epubcfi(/6/8!/4/2,/1:0,/1:9)", "The whale", nullptr, 800000100, " " },
                  { "LOST", "L-1", "epubcfi(/6/4!/4/2,/1:0,/1:9)", "A naive orphan", nullptr, 600000000, nullptr },
              };
        // An annotation with a note gets type 3, shown as Note with Highlight in text output. One
        // without a note gets type 2, shown as Highlight.
        for (const auto& [asset, uuid, location, text, note, date, chapter] : rows) {
            fixture.addAnnotation({ .assetId = QString::fromUtf8(asset),
                .selectedText = QString::fromUtf8(text),
                .note = optional(note),
                .type = note ? 3 : 2,
                .location = QString::fromUtf8(location),
                .creationDate = date,
                .uuid = QString::fromUtf8(uuid),
                .chapter = optional(chapter) });
        }
        EXPECT_TRUE(fixture.write());
    }

    QString documents() const { return root.filePath(QStringLiteral("Documents")); }

    // Builds the command, --data-folder and the Documents path, then the caller's arguments. The
    // temporary root goes to runCli as its third argument.
    CliRun run(const QStringList& args, const QString& command = QStringLiteral("search"))
    {
        return runCli(QStringLiteral(PAGELARK_CLI_PATH),
            QStringList { command, QStringLiteral("--data-folder"), documents() } + args, root.path());
    }

    // The hits as indented JSON text, which reads well in a failure.
    std::string hits(const QStringList& args)
    {
        // --json goes after the caller's arguments, so options may follow the query.
        const CliRun result = run(args + QStringList { QStringLiteral("--json") });
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
        // Unparsable output gives an empty array here, which shows as [] in the comparison.
        return json(QJsonDocument::fromJson(result.out.toUtf8()).array());
    }

    static std::string json(const QJsonArray& array) { return QJsonDocument(array).toJson().toStdString(); }

    QTemporaryDir root;
    AppleBooksFixture fixture;
};

// Null pointers become JSON null rather than absent keys, so every expected hit carries all six
// keys, and the output must too.
QJsonObject hit(
    const char* assetId, const char* title, const char* uuid, const char* text, const char* note, const char* chapter)
{
    const auto value = [](const char* s) { return s ? QJsonValue(QString::fromUtf8(s)) : QJsonValue(); };
    return { { QStringLiteral("assetId"), value(assetId) }, { QStringLiteral("title"), value(title) },
        { QStringLiteral("annotationUuid"), value(uuid) }, { QStringLiteral("selectedText"), value(text) },
        { QStringLiteral("note"), value(note) }, { QStringLiteral("chapter"), value(chapter) } };
}

} // namespace

TEST_F(WaldenLibraryTest, jsonListsEveryHitWithItsChapter)
{
    const QJsonObject moby = hit("MOBY", "Moby-Dick", "M-1", "Call me Ishmael. A NAIVE sailor.", nullptr, "Loomings");
    const QJsonObject preface = hit("WALDEN", "Walden", "W-3", "A naïve preface", nullptr, nullptr);
    const QJsonObject economy
        = hit("WALDEN", "Walden", "W-1", "The mass of men lead lives of quiet desperation.", "Café talk", "Economy");
    const QJsonObject woods
        = hit("WALDEN", "Walden", "W-2", "I went to the woods", nullptr, "Where I Lived, and What I Lived For");
    const QJsonObject whale = hit("MOBY", "Moby-Dick", "M-2", "The whale", nullptr, nullptr); // blank text: none
    const QJsonObject orphan = hit("LOST", "[Missing Book Data]", "L-1", "A naive orphan", nullptr, nullptr);

    // "naive" finds M-1's NAIVE and W-3's naïve, so case and diacritics are ignored. L-1 is left
    // out until --include-orphans, where it comes last under [Missing Book Data]. W-3, created at
    // 700000200, would follow W-1 (700000000) by date, but order within a book follows the CFI.
    struct Case {
        QStringList args;
        QJsonArray hits;
    } cases[] = {
        // Most recently annotated book first (the sidebar's order), each book in reading order;
        // the title page comes before the first chapter.
        { { "naive" }, { moby, preface } },
        { { "NAÏVE", "--include-orphans" }, { moby, preface, orphan } },
        { { "CAFE QUIET" }, { economy } }, // one word in the note, one in the passage
        { { "went", "WOODS" }, { woods } }, // several arguments are one query
        { { "the", "--no-backup" }, { whale, economy, woods } },
        { { "zebra" }, {} },
    };
    // For "the" with --no-backup, M-2's "The whale" leads, then W-1 and W-2 in spine order. M-1,
    // W-3 and the orphan hold no "the".
    for (const Case& c : cases)
        EXPECT_EQ(hits(c.args), json(c.hits)) << qPrintable(c.args.join(u' '));

    // The backup the searches above fed answers the same; it keeps the orphan the search with
    // --include-orphans merged into it. Its books carry no folder, so no package names a chapter:
    // the chapter text Apple Books gave is what the backup kept.
    EXPECT_EQ(hits({ QStringLiteral("naive"), QStringLiteral("--source"), QStringLiteral("backup") }),
        json({ moby, preface, orphan }));
    // Only the chapter differs from the live hit; text, note and title stay the same.
    QJsonObject economyFromBackup = economy;
    economyFromBackup[QStringLiteral("chapter")] = QStringLiteral("Stale");
    EXPECT_EQ(hits({ QStringLiteral("cafe"), QStringLiteral("--source"), QStringLiteral("backup") }),
        json({ economyFromBackup }));
}

TEST_F(WaldenLibraryTest, textOutputIsGroupedByBook)
{
    const CliRun found = run({ QStringLiteral("naive"), QStringLiteral("--no-backup") });
    ASSERT_EQ(found.exitCode, 0) << qPrintable(found.err);
    // Each book block is the title, an em dash, the author and its hit count. Then, per hit, come
    // the type label (with " · chapter" only when a chapter exists), the text indented four
    // spaces, and a blank line. A total line closes the output.
    EXPECT_EQ(found.out,
        QStringLiteral("Moby-Dick — Herman Melville (1)\n"
                       "  [Highlight · Loomings]\n"
                       "    Call me Ishmael. A NAIVE sailor.\n"
                       "\n"
                       "Walden — Henry David Thoreau (1)\n"
                       "  [Highlight]\n"
                       "    A naïve preface\n"
                       "\n"
                       "2 annotations in 2 books\n"));

    const CliRun chapter = run({ QStringLiteral("cafe"), QStringLiteral("--no-backup") });
    ASSERT_EQ(chapter.exitCode, 0) << qPrintable(chapter.err);
    EXPECT_TRUE(chapter.out.startsWith(
        QStringLiteral("Walden — Henry David Thoreau (1)\n  [Note with Highlight · Economy]\n    The mass of men")))
        << qPrintable(chapter.out);
    // The note follows the passage on its own line, indented like it and prefixed "Note: ".
    EXPECT_TRUE(chapter.out.contains(QStringLiteral("\n    Note: Café talk\n"))) << qPrintable(chapter.out);

    const CliRun none = run({ QStringLiteral("  zebra   QUAGGA "), QStringLiteral("--no-backup") });
    // No hit is not an error for search: it exits 0. The message quotes the query with its runs of
    // whitespace collapsed and its case kept.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, QStringLiteral("No highlight or note holds every word of \"zebra QUAGGA\".\n"));
}

TEST_F(WaldenLibraryTest, bookCommandNamesEachAnnotationsChapter)
{
    // The book command takes the asset id and returns an object whose annotations array lists W-3,
    // W-1 and W-2 in spine order.
    const CliRun json = run({ QStringLiteral("WALDEN"), QStringLiteral("--json") }, QStringLiteral("book"));
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    ASSERT_TRUE(json.out.contains(QStringLiteral("\"chapter\""))) << qPrintable(json.out.left(3000));
    QStringList chapters;
    for (const QJsonValue a : QJsonDocument::fromJson(json.out.toUtf8())[QStringLiteral("annotations")].toArray()) {
        // The key must be present even when its value is null, as it is for the title-page
        // annotation.
        ASSERT_TRUE(a.toObject().contains(QStringLiteral("chapter")));
        chapters << (a[QStringLiteral("chapter")].isNull() ? QStringLiteral("null")
                                                           : a[QStringLiteral("chapter")].toString());
    }
    EXPECT_EQ(chapters, (QStringList { "null", "Economy", "Where I Lived, and What I Lived For" }));

    // Reading order: each chapter heads its run once.
    const CliRun text = run({ QStringLiteral("WALDEN") }, QStringLiteral("book"));
    ASSERT_EQ(text.exitCode, 0) << qPrintable(text.err);
    // A heading such as "== Economy ==\n" contains "== " once. A count of 2 therefore means only
    // Economy and Where head runs, and the title page gets no heading.
    EXPECT_EQ(text.out.count(QStringLiteral("== ")), 2) << qPrintable(text.out);
    EXPECT_LT(text.out.indexOf(QStringLiteral("A naïve preface")), text.out.indexOf(QStringLiteral("== Economy ==\n")));
    EXPECT_LT(text.out.indexOf(QStringLiteral("== Economy ==\n")), text.out.indexOf(QStringLiteral("The mass of men")));
}

TEST_F(WaldenLibraryTest, exportChaptersOptionAddsChapterLinesAndAColumn)
{
    // Exports MOBY to standard output. M-1 has the chapter Loomings and M-2's blank chapter counts
    // as none, so --chapters adds exactly one line.
    const auto exported = [&](const QString& format, bool chapters) {
        QStringList args { QStringLiteral("--book"), QStringLiteral("MOBY"), QStringLiteral("--format"), format };
        if (chapters)
            args << QStringLiteral("--chapters");
        const CliRun result = run(args, QStringLiteral("export"));
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
        return result.out;
    };
    struct Case {
        const char* format;
        const char* added; // what --chapters adds, at the place it goes
        const char* before;
    } cases[] = {
        { "markdown", "**Chapter:** Loomings\n\n", "## Annotation 1" },
        { "text", "Chapter: Loomings\n\n", "[1] Highlight" },
    };
    for (const Case& c : cases) {
        const QString plain = exported(QString::fromUtf8(c.format), false);
        const QString withChapters = exported(QString::fromUtf8(c.format), true);
        QString expected = plain;
        // The expected output is the plain export with the chapter line inserted just before the
        // first annotation's header, so nothing else may change.
        expected.insert(plain.indexOf(QString::fromUtf8(c.before)), QString::fromUtf8(c.added));
        EXPECT_EQ(withChapters, expected) << c.format;
        EXPECT_FALSE(plain.contains(QStringLiteral("Loomings"))) << c.format;
    }
    const QStringList csv = exported(QStringLiteral("csv"), true).split(u'\n');
    // CSV gains a trailing Chapter column instead of lines. M-1's row ends with Loomings and M-2's
    // with an empty field, the rows following spine order /6/4 then /6/8.
    EXPECT_TRUE(csv[0].endsWith(QStringLiteral("\"Word Count\",\"Chapter\""))) << qPrintable(csv[0]);
    EXPECT_TRUE(csv[1].endsWith(QStringLiteral(",\"Loomings\""))) << qPrintable(csv[1]);
    EXPECT_TRUE(csv[2].endsWith(QStringLiteral(",\"\""))) << qPrintable(csv[2]);
    EXPECT_FALSE(exported(QStringLiteral("csv"), false).contains(QStringLiteral("Chapter")));
}

TEST_F(WaldenLibraryTest, badUsageAndFailedLoadsAreReported)
{
    // Each usage error exits 2 and leaves standard output empty. A missing query, whitespace only
    // and a lone combining accent (U+0301) all count as no query; an unknown --source value and an
    // option search does not take are refused.
    struct Case {
        QStringList args;
        int exitCode;
        QString message;
    } cases[] = {
        { {}, 2, QStringLiteral("search needs a QUERY") },
        { { " \t " }, 2, QStringLiteral("search needs a QUERY") },
        { { QStringLiteral("\u0301") }, 2, QStringLiteral("search needs a QUERY") },
        { { "naive", "--source", "nowhere" }, 2, QStringLiteral("--source must be live or backup") },
        { { "naive", "--sort", "title" }, 2, QStringLiteral("Unknown option 'sort'") },
    };
    for (const Case& c : cases) {
        const CliRun result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(c.args.join(u' '));
        EXPECT_TRUE(result.err.contains(c.message)) << qPrintable(result.err);
        EXPECT_TRUE(result.out.isEmpty()) << qPrintable(result.out);
    }

    // A data folder that exists but holds no library is a failed load: it exits 1, distinct from
    // the usage errors' 2, with a message on standard error.
    QDir(root.path()).mkpath(QStringLiteral("empty"));
    const CliRun failed = runCli(QStringLiteral(PAGELARK_CLI_PATH),
        { QStringLiteral("search"), QStringLiteral("naive"), QStringLiteral("--data-folder"),
            root.filePath(QStringLiteral("empty")) },
        root.path());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(failed.err.isEmpty());
    EXPECT_TRUE(failed.out.isEmpty());
}

TEST(SampleLibraryChapters, demoAndGeneratedBooksNameTheirChapters)
{
    QTemporaryDir root;
    const auto write = [&](const QStringList& args) {
        const CliRun tool = runCli(QStringLiteral(PAGELARK_SAMPLE_TOOL_PATH), args, root.path());
        // ASSERT inside the lambda ends only the lambda, so after a failed tool run the test goes
        // on and fails in the searches that follow.
        ASSERT_EQ(tool.exitCode, 0) << qPrintable(tool.err);
    };
    // Searches one library with --no-backup and maps a null chapter to "(none)" through toString's
    // default, so hits without a chapter stay countable.
    const auto chapters = [&](const QString& library, const QString& query) {
        const CliRun result = runCli(QStringLiteral(PAGELARK_CLI_PATH),
            { QStringLiteral("search"), query, QStringLiteral("--json"), QStringLiteral("--no-backup"),
                QStringLiteral("--data-folder"), root.filePath(library + QStringLiteral("/Documents")) },
            root.path());
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
        QStringList found;
        for (const QJsonValue& hit : QJsonDocument::fromJson(result.out.toUtf8()).array())
            found << hit[QStringLiteral("chapter")].toString(QStringLiteral("(none)"));
        return found;
    };

    write({ QStringLiteral("--demo"), root.filePath(QStringLiteral("demo")) });
    struct Case {
        const char* query;
        QStringList chapters;
    } cases[] = {
        { "marrow", { "Where I Lived, and What I Lived For" } }, // nav
        { "call ishmael", { "Chapter 1. Loomings" } }, // NCX
        { "fiend", { "Chapter 10" } }, // NCX, inside a volume
        { "universally acknowledged", { "Chapter 1" } }, // nav, under a heading without a link
        { "Köln", { "(none)" } }, // a PDF
    };
    for (const Case& c : cases)
        EXPECT_EQ(chapters(QStringLiteral("demo"), QString::fromUtf8(c.query)).join(u'|').toStdString(),
            c.chapters.join(u'|').toStdString());

    // Every generated location falls in a chapter: nav and NCX, flat and in parts.
    write({ QStringLiteral("--books"), QStringLiteral("6"), QStringLiteral("--annotations"), QStringLiteral("600"),
        QStringLiteral("--epub-folders"), root.filePath(QStringLiteral("generated")) });
    // The single letter e is a query broad enough that over 400 of the 600 annotations must match.
    const QStringList generated = chapters(QStringLiteral("generated"), QStringLiteral("e"));
    EXPECT_GT(generated.size(), 400);
    EXPECT_FALSE(generated.contains(QStringLiteral("(none)")));
    EXPECT_TRUE(generated.contains(QStringLiteral("Part 1"))); // chapter 1 shares the file of its part
    EXPECT_TRUE(std::any_of(generated.begin(), generated.end(),
        [](const QString& chapter) { return chapter.startsWith(QStringLiteral("Chapter 6:")); }));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("generated/Books"))));
}
