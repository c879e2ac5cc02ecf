/*
 * Tests AppleBooksReader against library and annotation databases that a fixture writes into a
 * temporary folder. It covers how each column is decoded, which annotation rows are dropped, and
 * how books, duplicate rows and annotations without a book are assembled. It also checks the order
 * annotations come back in, and that reading the whole library agrees with fetching one book at a
 * time. ReaderTest adds gtest to ReaderRig, the source of the fixture, reader, access, root and
 * documents() used below. Each load rewrites the fixture first and fails the test if reading
 * changed any file under documents().
 */
#include "library/apple_books_reader.h"
#include "sample_library.h"
#include "support/reader_rig.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// Builds an EPUB CFI range whose spine step and bracketed id both use the chapter, because arg
// replaces every %1. The range runs from offset to offset + 20 in one text node, so cfi(8, 0)
// gives "epubcfi(/6/8[ch8]!/4/2/4,/1:0,/1:20)" and cfi(4, 2) gives
// "epubcfi(/6/4[ch4]!/4/2/4,/1:2,/1:22)".
QString cfi(int chapter, int offset)
{
    return QStringLiteral("epubcfi(/6/%1[ch%1]!/4/2/4,/1:%2,/1:%3)").arg(chapter).arg(offset).arg(offset + 20);
}

// Test fixture whose load helper wraps every read in the same write, snapshot and compare steps.
class ReaderTest : public ::testing::Test, protected ReaderRig {
protected:
    // The fixture is written anew on every call, so a test may load twice with different flags. On
    // a failed read the error description goes into the failure message, and an empty list comes
    // back so the caller's size assertion also fails.
    QList<Book> load(bool includeOrphans = false)
    {
        EXPECT_TRUE(fixture.write());
        const auto files = snapshotFiles(documents());
        auto result = reader.loadLiveLibrary(includeOrphans);
        EXPECT_EQ(snapshotFiles(documents()), files) << "a load changed the databases";
        EXPECT_TRUE(result.ok()) << qPrintable(description(result.error()));
        return result.ok() ? result.value() : QList<Book>();
    }
};

// Linear search by asset id, returning nullptr when absent. The pointer points into books, so it
// is valid only while that list lives unchanged.
const Book* findBook(const QList<Book>& books, const QString& assetId)
{
    for (const Book& book : books) {
        if (book.assetId == assetId)
            return &book;
    }
    return nullptr;
}

} // namespace

TEST_F(ReaderTest, decodesEveryColumnOfBothTables)
{
    // FULL sets every column of both tables, while BARE leaves all but isFinished null and sets it
    // to 2. Its annotation has a null type, so every optional field must come back unset and every
    // required one must take its default.
    fixture
        .addBook({ .assetId = QStringLiteral("FULL"),
            .title = QStringLiteral("Walden"),
            .author = QStringLiteral("Henry David Thoreau"),
            .genre = QStringLiteral("Nature"),
            .path = QStringLiteral("/Books/walden.epub"),
            .epubId = QStringLiteral("urn:isbn:9780000000001"),
            .language = QStringLiteral("en"),
            .fileSize = 1234567,
            .pageCount = 352,
            .creationDate = 700000000.5,
            .lastOpenDate = 750000000,
            .readingProgress = 0.42,
            .dateFinished = 760000000,
            .isFinished = 1 })
        .addBook({ .assetId = QStringLiteral("BARE"), .isFinished = 2 })
        .addAnnotation({ .assetId = QStringLiteral("FULL"),
            .selectedText = QStringLiteral("I went to the woods"),
            .note = QStringLiteral("Déjà vu — 読書\nsecond line"),
            .type = 3,
            .location = cfi(8, 0),
            .creationDate = 740000000.25,
            .deleted = 0,
            .style = 0,
            .uuid = QStringLiteral("U-1") })
        .addAnnotation(
            { .assetId = QStringLiteral("BARE"), .selectedText = QStringLiteral("x"), .type = std::nullopt });

    const QList<Book> books = load();
    ASSERT_EQ(books.size(), 2);
    const Book* full = findBook(books, QStringLiteral("FULL"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->title, QStringLiteral("Walden"));
    EXPECT_EQ(full->author, QStringLiteral("Henry David Thoreau"));
    EXPECT_EQ(full->genre, QStringLiteral("Nature"));
    EXPECT_EQ(full->path, QStringLiteral("/Books/walden.epub"));
    EXPECT_EQ(full->epubId, QStringLiteral("urn:isbn:9780000000001"));
    EXPECT_EQ(full->language, QStringLiteral("en"));
    EXPECT_EQ(full->fileSize, 1234567);
    EXPECT_EQ(full->pageCount, 352);
    // Book dates pass through dateFromAppleSeconds, and the half second of 700000000.5 must
    // survive.
    EXPECT_EQ(full->dateAdded, dateFromAppleSeconds(700000000.5));
    EXPECT_EQ(full->lastOpened, dateFromAppleSeconds(750000000));
    EXPECT_EQ(full->readingProgress, 0.42);
    EXPECT_TRUE(full->isFinished);
    EXPECT_EQ(full->dateFinished, dateFromAppleSeconds(760000000));
    ASSERT_EQ(full->annotations.size(), 1);
    const Annotation& a = full->annotations.first();
    EXPECT_EQ(a.assetId, QStringLiteral("FULL"));
    EXPECT_EQ(a.selectedText, QStringLiteral("I went to the woods"));
    EXPECT_EQ(a.note, QStringLiteral("Déjà vu — 読書\nsecond line"));
    EXPECT_EQ(a.type, 3);
    EXPECT_EQ(a.location, 0.0); // a CFI has no numeric value
    EXPECT_EQ(a.locationText, cfi(8, 0));
    // An annotation's creation date stays the raw stored double, unlike the book dates, which are
    // converted.
    EXPECT_EQ(a.creationDate, 740000000.25);
    // Style 0 yields an engaged colorIndex of 0; only a null style leaves it unset, as the bare
    // annotation shows.
    EXPECT_EQ(a.colorIndex, 0);
    EXPECT_EQ(a.annotationUuid, QStringLiteral("U-1"));

    const Book* bare = findBook(books, QStringLiteral("BARE"));
    ASSERT_TRUE(bare);
    // Null title and author read as empty strings. The other book fields are optionals and stay
    // unset, so each is falsy below.
    EXPECT_EQ(bare->title, QString());
    EXPECT_EQ(bare->author, QString());
    EXPECT_FALSE(bare->genre || bare->path || bare->epubId || bare->language);
    EXPECT_FALSE(bare->fileSize || bare->pageCount || bare->dateAdded || bare->lastOpened);
    EXPECT_FALSE(bare->readingProgress || bare->dateFinished);
    EXPECT_FALSE(bare->isFinished); // 2 is not "finished"
    const Annotation& b = bare->annotations.first();
    // A null type reads as 0, and a null location and creation date as 0.0.
    EXPECT_EQ(b.type, 0);
    EXPECT_EQ(b.location, 0.0);
    EXPECT_EQ(b.creationDate, 0.0);
    EXPECT_FALSE(b.note || b.colorIndex || b.annotationUuid || b.locationText);
}

TEST_F(ReaderTest, keepsOnlyRowsThatHaveSomethingToShow)
{
    // One annotation row per case: its uuid, its selected text and note (nullopt stores NULL), its
    // deleted flag, and whether the reader must keep it.
    struct Case {
        const char* uuid;
        std::optional<QString> text, note;
        std::optional<qint64> deleted;
        bool kept;
    };
    // Only deleted == 1 drops a row; 2 and NULL keep it. A row with neither text nor note, whether
    // NULL or empty, is dropped. Text of spaces counts as something to show. Four of the seven are
    // kept.
    const Case cases[] = {
        { "deleted", QStringLiteral("t"), std::nullopt, 1, false },
        { "deleted-2", QStringLiteral("t"), std::nullopt, 2, true },
        { "deleted-null", QStringLiteral("t"), std::nullopt, std::nullopt, true },
        { "note-only", QString(), QStringLiteral("n"), 0, true },
        { "both-null", std::nullopt, std::nullopt, 0, false },
        { "both-empty", QString(), QString(), 0, false },
        { "spaces", QStringLiteral("   "), std::nullopt, 0, true },
    };
    fixture.addBook({ .assetId = QStringLiteral("B"), .title = QStringLiteral("Book") });
    // chapter += 2 gives the rows the locations 4, 6, 8 and so on, so no two share a reading
    // position.
    int chapter = 2;
    for (const Case& c : cases) {
        fixture.addAnnotation({ .assetId = QStringLiteral("B"),
            .selectedText = c.text,
            .note = c.note,
            .location = cfi(chapter += 2, 0),
            .deleted = c.deleted,
            .uuid = QString::fromUtf8(c.uuid) });
    }
    // No asset ID: nothing could ever show it, with or without orphans.
    fixture.addAnnotation(
        { .assetId = std::nullopt, .selectedText = QStringLiteral("lost"), .uuid = QStringLiteral("null-asset") });

    // The kept set must be the same with and without orphans, since every row except the
    // null-asset one belongs to book B.
    for (bool includeOrphans : { false, true }) {
        const QList<Book> books = load(includeOrphans);
        ASSERT_EQ(books.size(), 1);
        QStringList kept;
        for (const Annotation& a : books.first().annotations)
            kept << a.annotationUuid.value_or(QString());
        for (const Case& c : cases)
            EXPECT_EQ(kept.contains(QString::fromUtf8(c.uuid)), c.kept) << c.uuid;
    }

    // The one-book fetch applies the same filter, so its size equals the number of kept cases, 4.
    const auto fetched = reader.fetchAnnotations(QStringLiteral("B"));
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(fetched.value().size(),
        std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.kept; }));
}

TEST_F(ReaderTest, assemblesBooksOrphansAndDuplicates)
{
    // DUP is added twice, and the later row's title must win. The null-asset book and NONE, which
    // has no annotations, must not appear. GONE has annotations but no book row.
    fixture.addBook({ .assetId = QStringLiteral("DUP"), .title = QStringLiteral("Old title") })
        .addBook({ .assetId = QStringLiteral("ONE"), .title = QStringLiteral("One") })
        .addBook({ .assetId = QStringLiteral("NONE"), .title = QStringLiteral("No annotations") })
        .addBook({ .assetId = QStringLiteral("ignored"), .title = QStringLiteral("Null asset"), .assetIdIsNull = true })
        .addBook({ .assetId = QStringLiteral("DUP"), .title = QStringLiteral("New title") });
    for (int i = 0; i < 3; ++i)
        fixture.addAnnotation(
            { .assetId = QStringLiteral("DUP"), .selectedText = QStringLiteral("d"), .location = cfi(4, i) });
    fixture.addAnnotation(
        { .assetId = QStringLiteral("ONE"), .selectedText = QStringLiteral("o"), .location = cfi(4, 0) });
    for (int i = 0; i < 2; ++i)
        fixture.addAnnotation(
            { .assetId = QStringLiteral("GONE"), .note = QStringLiteral("g"), .location = cfi(6, i) });

    const QList<Book> books = load(false);
    // Without orphans only DUP and ONE come back, DUP holding all three of its annotations.
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0].assetId, QStringLiteral("DUP"));
    EXPECT_EQ(books[0].title, QStringLiteral("New title"));
    EXPECT_EQ(books[0].annotations.size(), 3);
    EXPECT_EQ(books[1].assetId, QStringLiteral("ONE"));

    // With orphans, GONE's two annotations get a placeholder book between DUP and ONE. It has a
    // fixed title, an author line naming the asset id, genre "Unknown", and no path, date added or
    // finished flag.
    const QList<Book> withOrphans = load(true);
    ASSERT_EQ(withOrphans.size(), 3);
    EXPECT_EQ(withOrphans[0].assetId, QStringLiteral("DUP"));
    const Book& placeholder = withOrphans[1];
    EXPECT_EQ(placeholder.assetId, QStringLiteral("GONE"));
    EXPECT_EQ(placeholder.title, QStringLiteral("[Missing Book Data]"));
    EXPECT_EQ(placeholder.author, QStringLiteral("Asset ID: GONE"));
    EXPECT_EQ(placeholder.genre, QStringLiteral("Unknown"));
    EXPECT_FALSE(placeholder.path || placeholder.dateAdded || placeholder.isFinished);
    EXPECT_EQ(placeholder.annotations.size(), 2);
}

TEST_F(ReaderTest, ordersAnnotationsByReadingPositionNotText)
{
    // Stored in text order, which puts /6/100 before /6/22 and /1:120 before /1:9.
    const QStringList readingOrder = {
        QStringLiteral("epubcfi(/6/8[c1]!/4/2/4,/1:9,/1:30)"),
        QStringLiteral("epubcfi(/6/8[c1]!/4/2/4,/1:120,/1:130)"),
        QStringLiteral("epubcfi(/6/10[c2]!/4/2/2,/1:0,/1:10)"),
        QStringLiteral("epubcfi(/6/22[c8]!/4/2/2,/1:0,/1:10)"),
        QStringLiteral("epubcfi(/6/100[c47]!/4/2/2,/1:0,/1:10)"),
    };
    fixture.addBook({ .assetId = QStringLiteral("B"), .title = QStringLiteral("Book") });
    // Rows go in from last to first, so neither insertion order nor text order can produce the
    // expected list.
    for (int i = int(readingOrder.size()) - 1; i >= 0; --i)
        fixture.addAnnotation(
            { .assetId = QStringLiteral("B"), .selectedText = QString::number(i), .location = readingOrder[i] });

    // Lists the CFI text of each annotation in order, with an unset location giving an empty
    // string.
    const auto locations = [](const QList<Annotation>& annotations) {
        QStringList result;
        for (const Annotation& a : annotations)
            result << a.locationText.value_or(QString());
        return result;
    };
    const QList<Book> books = load();
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(locations(books.first().annotations), readingOrder);
    const auto fetched = reader.fetchAnnotations(QStringLiteral("B"));
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(locations(fetched.value()), readingOrder);
    // An asset id with no rows gives an empty list, not an error.
    const auto other = reader.fetchAnnotations(QStringLiteral("nobody"));
    ASSERT_TRUE(other.ok());
    EXPECT_TRUE(other.value().isEmpty());
}

TEST_F(ReaderTest, readsRowsStillInTheWriteAheadLog)
{
    // The fixture leaves its write-ahead log in place, so the fresh row may exist only in the -wal
    // file.
    fixture.setKeepWriteAheadLog(true);
    fixture.addBook({ .assetId = QStringLiteral("B"), .title = QStringLiteral("Book") });
    fixture.addAnnotation(
        { .assetId = QStringLiteral("B"), .selectedText = QStringLiteral("fresh"), .location = cfi(4, 0) });
    const QList<Book> books = load();
    // The log still exists after the load, which confirms the row was read from a database whose
    // log was still live.
    ASSERT_TRUE(QFile::exists(fixture.annotationsPath() + QStringLiteral("-wal")));
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books.first().annotations.first().selectedText, QStringLiteral("fresh"));
}

TEST_F(ReaderTest, aLargeLibraryReadsTheSameAsEachBookOnItsOwn)
{
    // Thousands of rows: the whole-library read decodes them in batches on a second thread, and
    // books straddle the batch boundaries. The one-book read has its own query, one thread and
    // no batches.
    const QString generated = root.filePath(QStringLiteral("generated"));
    // Generates 7 books and 9000 annotations from seed 11 under the temporary root.
    QString error;
    ASSERT_TRUE(sample::writeGeneratedLibrary(generated, { .books = 7, .annotations = 9000, .seed = 11 }, &error))
        << qPrintable(error);
    // Points the reader at the generated Documents folder for this run only.
    access.setFolderForThisRun(generated + QStringLiteral("/Documents"));

    const auto library = reader.loadLiveLibrary(true);
    ASSERT_TRUE(library.ok());
    qsizetype total = 0;
    for (const Book& book : library.value()) {
        SCOPED_TRACE(book.assetId.toStdString());
        const auto alone = reader.fetchAnnotations(book.assetId);
        ASSERT_TRUE(alone.ok());
        ASSERT_EQ(book.annotations.size(), alone.value().size());
        for (qsizetype i = 0; i < book.annotations.size(); ++i) {
            // Copies the library read's id into the expected annotation so that every other field
            // must match exactly.
            Annotation expected = alone.value()[i];
            expected.id = book.annotations[i].id;
            ASSERT_EQ(book.annotations[i], expected) << "annotation " << i;
        }
        total += book.annotations.size();
    }
    // At least 4097 generated annotations must survive filtering, so the comparison covers
    // thousands of rows rather than a handful.
    EXPECT_GT(total, 2 * 2048);
}
