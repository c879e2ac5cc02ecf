#include "support/apple_books_fixture.h"

#include <QDir>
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

// Runs the real pagelark-cli with its own home and profile, so nothing of the user's is read.
class CliTest : public ::testing::Test {
protected:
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
        const std::tuple<const char*, qint64, const char*, const char*> rows[] = {
            { "WALDEN", 2, "epubcfi(/6/100[c47]!/4/2,/1:0,/1:5)", "last" },
            { "WALDEN", 3, "epubcfi(/6/8[c2]!/4/2,/1:0,/1:5)", "first" },
            { "WALDEN", 1, "epubcfi(/6/22[c9]!/4/2,/1:0,/1:5)", "middle" },
            { "ODYSSEY", 2, "epubcfi(/6/4!/4/2,/1:0,/1:5)", "Sing to me of the man, Muse" },
            { "LOST", 2, "epubcfi(/6/4!/4/2,/1:0,/1:5)", "orphan" },
        };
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

    CliRun run(QStringList args)
    {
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
    EXPECT_TRUE(lines[1].simplified().contains(QStringLiteral("Henry David Thoreau 2 2"))) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("The Odyssey")));
    EXPECT_FALSE(plain.out.contains(QStringLiteral("[Missing Book Data]")));
    EXPECT_TRUE(plain.out.contains(QStringLiteral("2 books, 4 annotations")));

    // Options may also come before the command.
    const CliRun json = run({ QStringLiteral("--data-folder"), documents(), QStringLiteral("books"),
        QStringLiteral("--json"), QStringLiteral("--include-orphans") });
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonArray books = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(books.size(), 3);
    const QJsonObject walden = books[0].toObject();
    EXPECT_EQ(walden[QStringLiteral("assetId")].toString(), QStringLiteral("WALDEN"));
    EXPECT_EQ(walden[QStringLiteral("pageCount")].toInt(), 352);
    EXPECT_TRUE(walden[QStringLiteral("path")].isNull());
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
    const qsizetype first = plain.out.indexOf(QStringLiteral("first"));
    const qsizetype middle = plain.out.indexOf(QStringLiteral("middle"));
    const qsizetype last = plain.out.indexOf(QStringLiteral("last"));
    EXPECT_TRUE(first >= 0 && first < middle && middle < last) << qPrintable(plain.out);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("[Note with Highlight")));

    const CliRun json = run({ QStringLiteral("book"), QStringLiteral("--json"), QStringLiteral("WALDEN"),
        QStringLiteral("--data-folder"), documents() });
    ASSERT_EQ(json.exitCode, 0) << qPrintable(json.err);
    const QJsonArray annotations
        = QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("annotations")].toArray();
    QStringList texts;
    for (const QJsonValue& a : annotations)
        texts << a[QStringLiteral("selectedText")].toString();
    EXPECT_EQ(texts, QStringList({ QStringLiteral("first"), QStringLiteral("middle"), QStringLiteral("last") }));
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
    const Case cases[] = {
        { { "books", "--data-folder", empty }, 1, "Books database not found.\n" },
        { { "book", "X", "--data-folder", empty }, 1, "Books database not found.\n" },
        { { "books", "--data-folder", root.filePath(QStringLiteral("nowhere")) }, 1, "does not exist" },
        { { "book", "NOBODY", "--data-folder", documents() }, 1, "NOBODY" },
        { { "book", "--data-folder", documents() }, 2, "exactly one asset ID" },
        { { "books", "--frobnicate" }, 2, "frobnicate" },
        { { "shelve" }, 2, "Unknown command" },
        { {}, 2, "Usage: pagelark-cli" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const CliRun result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.err))) << qPrintable(result.err);
        if (c.exitCode == 1) {
            EXPECT_EQ(result.err.count(u'\n'), 1) << "one sentence";
        }
    }
    // An unreadable database is one sentence too, and the file stays as it was.
    QFile library(fixture.libraryPath());
    ASSERT_TRUE(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
    library.write(QByteArray("not a database at all, just text\n").repeated(20));
    library.close();
    const auto before = snapshotFiles(documents());
    const CliRun broken = run({ QStringLiteral("books"), QStringLiteral("--data-folder"), documents() });
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err, QStringLiteral("Cannot open Books database file.\n"));
    EXPECT_EQ(snapshotFiles(documents()), before);
}

TEST_F(CliTest, helpListsCommandsAndOptions)
{
    const CliRun general = run({ QStringLiteral("--help") });
    EXPECT_EQ(general.exitCode, 0);
    EXPECT_TRUE(general.out.contains(QStringLiteral("books")) && general.out.contains(QStringLiteral("book ")));
    const CliRun books = run({ QStringLiteral("books"), QStringLiteral("--help") });
    EXPECT_EQ(books.exitCode, 0);
    EXPECT_TRUE(
        books.out.contains(QStringLiteral("--include-orphans")) && books.out.contains(QStringLiteral("--data-folder")));
}
