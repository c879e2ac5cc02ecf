/*
 * Runs the built command-line tool as a child process over a temporary folder seeded with four
 * books and ten annotations. It checks how `books` orders and filters, the figures `stats` prints,
 * and the exit codes for bad usage and for an empty library. The constructor writes the folder
 * before each test. `run` adds the data folder and private home and profile directories to every
 * call, and `titles` wraps `run` for `books --json`.
 */
#include "support/apple_books_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pagelark::test;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real pagelark-cli over a small Apple Books–shaped folder, with its own home and profile.
class BrowseCommandsTest : public ::testing::Test {
protected:
    BrowseCommandsTest()
        : fixture(documents())
    {
        // Each annotation's kind picks the fields set below: kind 1 gets only a note, kind 3 gets
        // both the text and a note, and any other kind gets only the two-word text.
        struct Row {
            const char *asset, *title, *author, *genre;
            std::initializer_list<std::pair<qint64, double>> annotations; // kind, creation date
        };
        const Row rows[] = {
            { "WAR", "War and Peace", "Leo Tolstoy", "Fiction", { { 2, 100 }, { 2, 200 }, { 1, 300 }, { 3, 50 } } },
            { "ANNA", "Anna Karenina", "Leo Tolstoy", "Fiction", { { 2, 900 }, { 2, 10 } } },
            { "GUNS", "The Guns of August", "Barbara Tuchman", "History", { { 2, 500 }, { 0, 400 }, { 2, 1 } } },
            { "STRASSE", "Straße", "Anonymous", "history", { { 1, 5 } } },
        };
        // Shared across all books, so each of the ten annotations gets a distinct location string.
        int location = 0;
        for (const Row& row : rows) {
            fixture.addBook({ .assetId = QString::fromUtf8(row.asset),
                .title = QString::fromUtf8(row.title),
                .author = QString::fromUtf8(row.author),
                .genre = QString::fromUtf8(row.genre) });
            for (const auto& [kind, date] : row.annotations) {
                fixture.addAnnotation({ .assetId = QString::fromUtf8(row.asset),
                    .selectedText = kind != 1 ? std::optional<QString>(QStringLiteral("two words")) : std::nullopt,
                    .note
                    = kind == 1 || kind == 3 ? std::optional<QString>(QStringLiteral("a note here")) : std::nullopt,
                    .type = kind,
                    .location = QString::number(++location),
                    .creationDate = date });
            }
        }
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
        // constructor; a failed write shows up again through each test's own checks.
        EXPECT_TRUE(fixture.write());
    }

    QString documents() const { return root.filePath(QStringLiteral("Documents")); }

    // HOME and PAGELARK_PROFILE_DIR point into the temporary root, so the child reads and writes
    // none of the user's own settings. A child still running after 60 seconds is reported as a
    // failure, but whatever it printed is still returned.
    CliRun run(QStringList args)
    {
        args << QStringLiteral("--data-folder") << documents();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PAGELARK_PROFILE_DIR"), root.filePath(QStringLiteral("profile")));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PAGELARK_CLI_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

    // Output that is not JSON parses to an empty array, so a failing run yields an empty list and
    // the caller's comparison shows the mismatch.
    QStringList titles(QStringList args)
    {
        const CliRun result = run(QStringList { QStringLiteral("books"), QStringLiteral("--json") } + args);
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
        QStringList found;
        for (const QJsonValue& book : QJsonDocument::fromJson(result.out.toUtf8()).array())
            found.append(book.toObject().value(QStringLiteral("title")).toString());
        return found;
    }

    // Must stay declared above `fixture`: members initialize in declaration order, and the
    // constructor passes documents() to the fixture.
    QTemporaryDir root;
    AppleBooksFixture fixture;
};

} // namespace

// With no options, books come out by annotation count (4, 3, 2, 1). Most Recent follows the latest
// dates 900, 500, 300 and 5. Least Words counts both texts and notes: Anna has 2×2=4 words against
// War's 3×2+2×3=12. Genre matching is exact, so History skips the lowercase history book.
TEST_F(BrowseCommandsTest, booksFiltersAndOrdersLikeTheSidebar)
{
    struct Case {
        QStringList args;
        QStringList titles;
    };
    const Case cases[] = {
        { {}, { "War and Peace", "The Guns of August", "Anna Karenina", "Straße" } },
        { { "--search", "TOLSTOY" }, { "War and Peace", "Anna Karenina" } },
        { { "--search", "strasse" }, { "Straße" } },
        { { "--genre", "History" }, { "The Guns of August" } },
        { { "--genre", "All Genres" }, { "War and Peace", "The Guns of August", "Anna Karenina", "Straße" } },
        { { "--sort", "Most Recent" }, { "Anna Karenina", "The Guns of August", "War and Peace", "Straße" } },
        { { "--sort", "titleDesc" }, { "War and Peace", "The Guns of August", "Straße", "Anna Karenina" } },
        { { "--sort", "Least Words", "--genre", "Fiction" }, { "Anna Karenina", "War and Peace" } },
        { { "--search", "zzz" }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(titles(c.args), c.titles) << qPrintable(c.args.join(u' '));
}

// "Newest" is neither an order name nor an English label; the tool must exit with 2 and print
// nothing on stdout.
TEST_F(BrowseCommandsTest, anUnknownOrderIsABadUsage)
{
    const CliRun result = run({ QStringLiteral("books"), QStringLiteral("--sort"), QStringLiteral("Newest") });
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Unknown order \"Newest\""))) << qPrintable(result.err);
    EXPECT_TRUE(result.out.isEmpty());
}

// Eight annotations hold the two-word text and three hold the three-word note, giving 25 words;
// ten annotations over four books average 2. Type rows keep a fixed order rather than sorting by
// count, since Notes (2) follows Notes + Highlights (1).
TEST_F(BrowseCommandsTest, statsPrintsTheSheetsFigures)
{
    const CliRun json = run({ QStringLiteral("stats"), QStringLiteral("--json") });
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonObject s = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(s.value("totalBooks").toInt(), 4);
    EXPECT_EQ(s.value("totalAnnotations").toInt(), 10);
    EXPECT_EQ(s.value("totalWords").toInt(), 2 * 8 + 3 * 3);
    EXPECT_EQ(s.value("averagePerBook").toInt(), 2);
    const QJsonArray top = s.value("mostAnnotatedBooks").toArray();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0].toObject().value("title").toString(), "War and Peace");
    EXPECT_EQ(top[3].toObject().value("rank").toInt(), 4);
    QStringList types;
    for (const QJsonValue& row : s.value("annotationTypes").toArray())
        types.append(QStringLiteral("%1 %2 %3")
                         .arg(row["type"].toString())
                         .arg(row["count"].toInt())
                         .arg(row["percent"].toInt()));
    EXPECT_EQ(types, QStringList({ "Highlights 6 60", "Notes + Highlights 1 10", "Notes 2 20", "Other 1 10" }));

    const CliRun text = run({ QStringLiteral("stats") });
    ASSERT_EQ(text.exitCode, 0) << qPrintable(text.err);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Avg per Book"))) << qPrintable(text.out);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Notes + Highlights"))) << qPrintable(text.out);
    EXPECT_TRUE(text.out.contains(QStringLiteral("(60%)"))) << qPrintable(text.out);
}

TEST_F(BrowseCommandsTest, statsReportsAMissingLibrary)
{
    // An existing but empty data folder holds no library, and `stats` must report that with exit
    // code 1 and a message on stderr.
    QDir(documents()).removeRecursively();
    QDir().mkpath(documents());
    const CliRun result = run({ QStringLiteral("stats") });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.err.trimmed().isEmpty());
}
