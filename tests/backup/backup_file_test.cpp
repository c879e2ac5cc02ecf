/*
 * Tests the backup layer: how annotations are keyed, how a backup file is encoded to and decoded
 * from JSON, and how loaded books are merged into a stored file. Data moves from live `Book`
 * values through `mergeBooks` into a `BackupFile`, whose books are keyed by asset ID and whose
 * annotations are keyed by `annotationKey`. The file then goes through `encodeBackupFile` and
 * `decodeBackupFile`, and back out as books through `booksFromBackup`. Removal marks come from an
 * optional `LiveLoadCoverage`, and `absorbBackupFile` joins two files. `mergeBackupFile` streams
 * the same merge piece by piece and is checked against decoding the whole file and merging.
 */
#include "backup/annotation_key.h"
#include "backup/backup_file.h"
#include "backup_test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// Takes the annotation by value and returns the changed copy, so a table entry can be built in one
// expression.
Annotation withLocationText(Annotation annotation, const QString& locationText)
{
    annotation.locationText = locationText;
    return annotation;
}

} // namespace

// Shows that a UUID is used as the key only when it is present and non-empty. An empty `QString()`
// UUID falls back to the composite key `assetId|location|selectedText|note`. A missing location
// becomes `-1.0`, and a missing text or note becomes an empty field.
TEST(AnnotationKey, usesTheUuidOrTheCompositeKey)
{
    const QString id = QStringLiteral("BOOK");
    struct Case {
        Annotation annotation;
        const char* key;
    };
    // In the fifth case the text `a|b` goes into the key unchanged, so that key has one more `|`
    // than the field count suggests. The last three cases show that a non-numeric location text
    // replaces the number, while a numeric one is written again in the number's form.
    const Case cases[] = {
        { backupAnnotation(id, QStringLiteral("U-1"), 5, QStringLiteral("t")), "U-1" },
        { backupAnnotation(id, std::nullopt, std::nullopt, QStringLiteral("Text"), QStringLiteral("Note")),
            "BOOK|-1.0|Text|Note" },
        { backupAnnotation(id, QString(), 1234, QStringLiteral("Text")), "BOOK|1234.0|Text|" },
        { backupAnnotation(id, std::nullopt, 5.25, std::nullopt, QStringLiteral("n")), "BOOK|5.25||n" },
        { backupAnnotation(id, std::nullopt, 0.1, QStringLiteral("a|b")), "BOOK|0.1|a|b|" },
        { backupAnnotation(id, std::nullopt, 0, QString()), "BOOK|0.0||" },
        // Without a UUID a CFI is its own location (as a number every CFI is 0); a location
        // that is a number keeps the number's form.
        { withLocationText(backupAnnotation(id, std::nullopt, 0, QStringLiteral("T")), "epubcfi(/6/4!/4/2,/1:0,/1:5)"),
            "BOOK|epubcfi(/6/4!/4/2,/1:0,/1:5)|T|" },
        { withLocationText(backupAnnotation(id, std::nullopt, 1234, QStringLiteral("T")), "1234"), "BOOK|1234.0|T|" },
        { withLocationText(backupAnnotation(id, QStringLiteral("U-2"), 0, QStringLiteral("T")), "epubcfi(/6/4)"),
            "U-2" },
    };
    // The key is compared as UTF-8 text, so each expected key is exactly the string in its row.
    for (const Case& c : cases)
        EXPECT_EQ(annotationKey(c.annotation), QString::fromUtf8(c.key));
}

// The location part of a key is the shortest decimal that reads back to the same double. Whole
// values get `.0` (1234 gives `1234.0`), and `-0.0` keeps its sign. Exponent form starts at 1e-5
// and at 1e17, while 1e15 is still written out in full.
TEST(AnnotationKey, locationTextIsTheShortestRoundTrip)
{
    const std::pair<std::optional<double>, const char*> cases[] = {
        { std::nullopt, "-1.0" },
        { 1234.0, "1234.0" },
        { 5.25, "5.25" },
        { -0.0, "-0.0" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 1e-4, "0.0001" },
        { 1e-5, "1e-05" },
        { 1e15, "1000000000000000.0" },
        { 1e17, "1e+17" },
        { 123456.789, "123456.789" },
    };
    for (const auto& [location, text] : cases)
        EXPECT_EQ(locationKeyText(location), QString::fromLatin1(text));
}

namespace {

// Builds a file that exercises escaping and omission. Book A has non-ASCII text and a newline in
// its title, a note with quotes, a backslash, a tab and an emoji, and one annotation without a
// colour. Book B has only an asset ID and one bare annotation with neither a UUID nor a location.
BackupFile sampleFile()
{
    BackupFile file;
    file.version = 1;
    file.lastUpdated = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    Book full = backupBook(QStringLiteral("A"), QStringLiteral("Über “Quotes”\n"), 2);
    full.annotations[0].note = QStringLiteral("a note with \"quotes\" and \\ and \t and 😀");
    // The literal has more digits than a double holds. The format test compares against the same
    // literal, so the stored double must come back bit for bit.
    full.annotations[0].creationDate = 764932801.123456789;
    full.annotations[1].colorIndex.reset();
    // A fractional location on a UUID-keyed annotation. The location only becomes part of the key
    // when there is no UUID.
    full.annotations[1].location = 1234.5;
    Book sparse;
    sparse.assetId = QStringLiteral("B");
    Annotation bare;
    bare.assetId = QStringLiteral("B");
    bare.note = QStringLiteral("only a note");
    bare.type = 1;
    sparse.annotations.append(bare);
    // Both books have annotations, so both are stored. A book with none is not added, as the merge
    // tests show.
    mergeBooks(file, { full, sparse });
    return file;
}

} // namespace

TEST(BackupFileFormat, writesTheExactCompactShape)
{
    const QByteArray json = encodeBackupFile(sampleFile());
    // Compact output: no line breaks and no space after a colon.
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains(": ")) << "compact form";

    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // `QJsonObject::keys` returns keys sorted, so these checks pin the set of keys written, not
    // their order in the text.
    EXPECT_EQ(root.keys(), (QStringList { "books", "lastUpdated", "version" }));
    EXPECT_EQ(root.value("version").toInt(), 1);
    EXPECT_EQ(root.value("lastUpdated").toString(), "2025-03-01T09:30:00Z");

    const QJsonObject a = root.value("books").toObject().value("A").toObject();
    EXPECT_EQ(a.keys(), (QStringList { "annotations", "assetId", "author", "genre", "title" }));
    // Annotations from `backupBook` carry UUIDs such as `A-0`, so that UUID is the member name.
    const QJsonObject first = a.value("annotations").toObject().value("A-0").toObject();
    EXPECT_EQ(first.keys(),
        (QStringList { "annotationUuid", "assetId", "colorIndex", "creationDate", "location", "locationText", "note",
            "selectedText", "type" }));
    // `type` must be written as a JSON number, not as a string.
    EXPECT_TRUE(first.value("type").isDouble());
    EXPECT_EQ(first.value("creationDate").toDouble(), 764932801.123456789);

    const QJsonObject b = root.value("books").toObject().value("B").toObject();
    // Title and author are written even when the book never set them, while an absent genre is
    // left out.
    EXPECT_EQ(b.keys(), (QStringList { "annotations", "assetId", "author", "title" })) << "absent genre is omitted";
    // No UUID and no location, so the key is composite with `-1.0` and an empty text field.
    const QJsonObject bare = b.value("annotations").toObject().value("B|-1.0||only a note").toObject();
    EXPECT_EQ(bare.keys(), (QStringList { "assetId", "note", "type" })) << "absent optionals are omitted";
}

// Random doubles test that encoding keeps every value exactly. The location spans 10^-8 up to
// 10^19, because `bounded` excludes its upper limit of 20.
TEST(BackupFileFormat, roundTripsEveryValueExactly)
{
    BackupFile file = sampleFile();
    auto* random = QRandomGenerator::global();
    Book many = backupBook(QStringLiteral("C"), QStringLiteral("Random"), 200);
    for (Annotation& a : many.annotations) {
        a.creationDate = random->generateDouble() * 1e9;
        a.location = random->generateDouble() * std::pow(10.0, random->bounded(-8, 20));
    }
    mergeBooks(file, { many });
    // Removal dates on a book and on one of its annotations must also survive the trip.
    file.books["C"].removedSince = QDateTime(QDate(2025, 4, 2), QTime(8, 0, 1), Qt::UTC);
    file.books["C"].annotations["C-7"].removedSince = QDateTime(QDate(2025, 4, 3), QTime(23, 59, 59), Qt::UTC);
    const auto decoded = decodeBackupFile(encodeBackupFile(file));
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded.value(), file);
}

// Unknown members are ignored at every level. A `null` optional is read as absent, the
// whole-valued double `2.0` is accepted as the integer type 2, and the integer `3` is read as
// location 3.0. An empty author is valid.
TEST(BackupFileFormat, readsFilesWithoutOptionalKeysOrWithUnknownOnes)
{
    const QByteArray json = R"({"version":7,"books":{"X":{"assetId":"X","title":"T","author":"","genre":null,
        "extra":{"nested":[1,{"a":[]}]},"annotations":{"k":{"assetId":"X","type":2.0,"location":3,"note":null,
        "future":[true]}}}},"unknown":false})";
    const auto decoded = decodeBackupFile(json);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    const BackupFile& file = decoded.value();
    // The version is not checked against a known value; it is kept as written.
    EXPECT_EQ(file.version, 7) << "kept as read";
    EXPECT_FALSE(file.lastUpdated);
    const AnnotationRecord& a = file.books["X"].annotations["k"];
    EXPECT_EQ(a.type, 2);
    EXPECT_EQ(a.location, 3.0);
    EXPECT_FALSE(a.note);
    EXPECT_FALSE(a.locationText);
    EXPECT_FALSE(file.books["X"].genre);
}

// The cases in order are: empty input, non-JSON, an array root, text after the object, an unclosed
// root, a missing version, missing books, a string or fractional version, books as an array, and
// lastUpdated with fractional seconds, with no `T` or zone, with an impossible date, or as a
// number. Then come wrong book fields, wrong or missing annotation fields, a location beyond
// double range, and removal dates that are not timestamps.
TEST(BackupFileFormat, rejectsMalformedFiles)
{
    const char* const cases[] = {
        "",
        "not json",
        "[]",
        R"({"version":1,"books":{}} trailing)",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{}}})",
        R"({"books":{}})",
        R"({"version":1})",
        R"({"version":"1","books":{}})",
        R"({"version":1.5,"books":{}})",
        R"({"version":1,"books":[]})",
        R"({"version":1,"lastUpdated":"2025-03-01T09:30:00.123Z","books":{}})",
        R"({"version":1,"lastUpdated":"2025-03-01 09:30:00","books":{}})",
        R"({"version":1,"lastUpdated":"2025-02-30T09:30:00Z","books":{}})",
        R"({"version":1,"lastUpdated":1740821400,"books":{}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":5,"author":"A","annotations":{}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":null,"author":"A","annotations":{}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","annotations":{}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A"}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":[]}}})",
        R"({"version":1,"books":{"X":"book"}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"type":2}}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"assetId":"X"}}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"assetId":"X","type":"2"}}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"assetId":"X","type":2,"location":"0"}}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"assetId":"X","type":2,"colorIndex":1.5}}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"assetId":"X","type":2,"note":7}}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"assetId":"X","type":2,"location":1e400}}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","removedSince":"yesterday","annotations":{}}}})",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{"k":{"assetId":"X","type":2,"removedSince":1}}}}})",
    };
    for (const char* json : cases) {
        const auto decoded = decodeBackupFile(QByteArray(json));
        EXPECT_FALSE(decoded.ok()) << json;
        // Every rejection must come with a non-empty message to show.
        if (!decoded.ok()) {
            EXPECT_FALSE(decoded.error().isEmpty());
        }
    }
    // A timestamp with a numeric offset is accepted, so only the forms above are refused.
    EXPECT_TRUE(
        decodeBackupFile(QByteArray(R"({"version":1,"lastUpdated":"2025-03-01T10:30:00+01:00","books":{}})")).ok());
}

TEST(BackupFileFormat, repeatedKeysAddUpAndNothingIsDropped)
{
    // The book's member name and its assetId are the same, and every annotation uses assetId X
    // whatever book it sits in.
    const auto book = [](const char* id, const char* annotations) {
        return QStringLiteral(R"("%1":{"assetId":"%1","title":"T","author":"A","annotations":{%2}})")
            .arg(QLatin1String(id), QLatin1String(annotations));
    };
    const auto annotation = [](const char* key, const char* text) {
        return QStringLiteral(R"("%1":{"assetId":"X","type":2,"selectedText":"%2"})")
            .arg(QLatin1String(key), QLatin1String(text));
    };
    // Puts the version first, so each case only supplies the books part.
    const auto file = [](const QString& books) { return QStringLiteral(R"({"version":1,%1})").arg(books).toUtf8(); };
    const QString a1 = annotation("a1", "one"), a2 = annotation("a2", "two");

    // The cases are: two `books` members, the same book twice, the same book with two
    // `annotations` members, and the same annotation twice with identical contents. Each case
    // joins the entries instead of keeping only the last, and identical twins count once.
    const struct {
        QByteArray json;
        QStringList books;
        int annotations;
    } cases[] = {
        { file(R"("books":{)" + book("X", "") + R"(},"books":{)" + book("Y", "") + "}"), { "X", "Y" }, 0 },
        { file(R"("books":{)" + book("X", qPrintable(a1)) + "," + book("X", qPrintable(a2)) + "}"), { "X" }, 2 },
        { file(R"("books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{)" + a1 + R"(},"annotations":{)"
              + a2 + "}}}"),
            { "X" }, 2 },
        { file(R"("books":{)" + book("X", qPrintable(a1 + "," + a1)) + "}"), { "X" }, 1 },
    };
    for (const auto& c : cases) {
        const auto decoded = decodeBackupFile(c.json);
        ASSERT_TRUE(decoded.ok()) << c.json.constData() << "\n" << decoded.error().toStdString();
        QStringList books = decoded.value().books.keys();
        books.sort();
        EXPECT_EQ(books, c.books) << c.json.constData();
        EXPECT_EQ(decoded.value().annotationCount(), c.annotations) << c.json.constData();
        // The next save writes every entry once.
        EXPECT_EQ(decodeBackupFile(encodeBackupFile(decoded.value())).value(), decoded.value());
    }

    // One key with two different entries cannot be kept whole: the file is unreadable, not cut.
    const auto conflict = decodeBackupFile(file(
        R"("books":{)" + book("X", qPrintable(a1)) + "," + book("X", qPrintable(annotation("a1", "changed"))) + "}"));
    ASSERT_FALSE(conflict.ok());
    EXPECT_EQ(conflict.error().toStdString(), "The annotation “a1” appears twice with different contents.");
}

TEST(BackupMerge, addsAndReplacesButNeverRemoves)
{
    BackupFile file;
    Book book = backupBook(QStringLiteral("A"), QStringLiteral("Title"), 3);
    book.annotations.append(backupAnnotation("A", QString(), 7, QStringLiteral("no uuid"), QStringLiteral("v1")));
    // The book EMPTY has zero annotations, so only A is stored. That gives 3 UUID-keyed
    // annotations plus 1 composite one, for 4.
    mergeBooks(file, { book, backupBook(QStringLiteral("EMPTY"), QStringLiteral("Nothing"), 0) });
    EXPECT_EQ(file.books.keys(), QStringList { "A" }) << "a book without annotations is never added";
    EXPECT_EQ(file.annotationCount(), 4);
    // A location of 7 becomes `7.0` in the composite key.
    EXPECT_TRUE(file.books["A"].annotations.contains("A|7.0|no uuid|v1"));

    // A later load: one highlight deleted, one edited, the composite-keyed note changed.
    Book later = book;
    // After the removal, index 0 is the annotation A-1, and the last entry is the one without a
    // UUID. Changing its note from v1 to v2 changes its composite key.
    later.annotations.removeAt(0);
    later.annotations[0].selectedText = QStringLiteral("edited");
    later.annotations.last().note = QStringLiteral("v2");
    const BackupFile before = file;
    mergeBooks(file, { later });
    const BackupBook& stored = file.books["A"];
    // The result is 4 old entries plus the new v2 key. A-0 is kept even though the later load
    // lacks it.
    EXPECT_EQ(stored.annotations.size(), 5) << "old composite key stays beside the new one";
    EXPECT_EQ(stored.annotations["A-0"], before.books["A"].annotations["A-0"]) << "deleted highlight kept";
    EXPECT_EQ(stored.annotations["A-1"].selectedText, "edited") << "same key replaced whole";
    EXPECT_TRUE(stored.annotations.contains("A|7.0|no uuid|v1"));
    EXPECT_TRUE(stored.annotations.contains("A|7.0|no uuid|v2"));

    // Merging the same data again changes nothing.
    const BackupFile settled = file;
    mergeBooks(file, { later });
    EXPECT_EQ(file, settled);
}

// Without a UUID, a CFI location text is the key's location, so equal words at different places
// stay separate. Old files keyed every CFI as `0.0`; decoding moves such an entry to its CFI key
// when it has location text. A later merge replaces an old entry without location text by the live
// highlight with the same words.
TEST(BackupMerge, highlightsWithoutUuidAreKeyedByTheirPlaceAndOldKeysMergeWithoutTwins)
{
    const QString cfiA = "epubcfi(/6/4[a]!/4/2,/1:0,/1:4)";
    const QString cfiB = "epubcfi(/6/8[b]!/4/2,/1:0,/1:4)";
    const QString cfiC = "epubcfi(/6/12[c]!/4/2,/1:0,/1:4)";
    const auto live = [](const QString& text, const QString& cfi) {
        return withLocationText(backupAnnotation("B", std::nullopt, 0, text), cfi);
    };
    Book book = backupBook("B", "Book", 0);
    book.annotations = { live("Same", cfiA), live("Same", cfiB), live("Other", cfiC) };

    // Two places with the same words are two highlights.
    BackupFile fresh;
    mergeBooks(fresh, { book });
    EXPECT_EQ(fresh.annotationCount(), 3);

    // Written by an earlier version: every CFI keyed as 0.0, with or without its location text.
    BackupFile old;
    // Aggregate order is assetId, title, author, genre, annotations.
    old.books.insert("B", BackupBook { "B", "Book", "Author", std::nullopt, {} });
    AnnotationRecord same = live("Same", cfiA);
    AnnotationRecord other = live("Other", cfiC);
    // With its location text gone, this entry cannot be moved to the CFI key when the file is
    // read.
    other.locationText.reset();
    other.colorIndex = 5; // recoloured since
    old.books["B"].annotations.insert("B|0.0|Same|", same);
    old.books["B"].annotations.insert("B|0.0|Other|", other);
    old.books["B"].annotations.insert("U", AnnotationRecord(backupAnnotation("B", "U", 3, "kept")));
    const auto decoded = decodeBackupFile(encodeBackupFile(old));
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    BackupFile file = decoded.value();
    EXPECT_TRUE(file.books["B"].annotations.contains("B|" + cfiA + "|Same|")) << "moved to its key";
    // The count is still 3 after decoding: the moved Same, the unmoved Other and U.
    EXPECT_EQ(file.annotationCount(), 3);

    mergeBooks(file, { book });
    QStringList keys = file.books["B"].annotations.keys();
    keys.sort();
    // The old `B|0.0|Other|` key is gone, so the live Other took its place instead of sitting
    // beside it. U, absent from the load, stays.
    EXPECT_EQ(keys, (QStringList { "B|" + cfiC + "|Other|", "B|" + cfiA + "|Same|", "B|" + cfiB + "|Same|", "U" }));
    // The stored entry was recoloured to 5, but the live entry's value replaced it.
    EXPECT_EQ(file.books["B"].annotations["B|" + cfiC + "|Other|"].colorIndex, 3) << "the live entry replaced it";
    const BackupFile settled = file;
    mergeBooks(file, { book });
    EXPECT_EQ(file, settled);

    // A file holding both keys for one highlight reads as one entry.
    BackupFile both = settled;
    // Adds the old key next to its already moved twin. Decoding must fold the two into one entry.
    both.books["B"].annotations.insert("B|0.0|Same|", same);
    EXPECT_EQ(decodeBackupFile(encodeBackupFile(both)).value(), settled);
}

// The first time a book is seen, a placeholder title and author are stored as they are. Later real
// data replaces them, and an absent genre replaces the stored one. A placeholder title or an empty
// title after that leaves the stored title and author alone.
TEST(BackupMerge, placeholderTitlesKeepTheStoredBookData)
{
    BackupFile file;
    Book placeholder = backupBook(QStringLiteral("A"), missingBookDataTitle, 1);
    placeholder.author = QStringLiteral("Asset ID: A");
    placeholder.genre = QStringLiteral("Unknown");
    mergeBooks(file, { placeholder });
    EXPECT_EQ(file.books["A"].title, missingBookDataTitle) << "a new book starts with what it has";

    Book real = backupBook(QStringLiteral("A"), QStringLiteral("Real"), 2);
    real.genre.reset();
    mergeBooks(file, { real });
    EXPECT_EQ(file.books["A"].title, "Real");
    // The author comes from the support helper, which derives it from the title.
    EXPECT_EQ(file.books["A"].author, "Author of Real");
    EXPECT_FALSE(file.books["A"].genre) << "an absent live genre replaces the stored one";

    Book gone = backupBook(QStringLiteral("A"), missingBookDataTitle, 3);
    Book untitled = backupBook(QStringLiteral("A"), QString(), 3);
    mergeBooks(file, { gone, untitled });
    EXPECT_EQ(file.books["A"].title, "Real");
    EXPECT_EQ(file.books["A"].author, "Author of Real");
    // The book data is kept, but the annotations from the placeholder loads are still merged.
    EXPECT_EQ(file.books["A"].annotations.size(), 3) << "annotations still merged";
}

// Each call to `booksFromBackup` creates new IDs. Path and finished state are not restored, and
// annotations are ordered by location.
TEST(BackupMerge, booksComeBackWithFreshIdsInReadingOrder)
{
    BackupFile file;
    Book book = backupBook(QStringLiteral("A"), QStringLiteral("T"), 0);
    for (const double location : { 30.0, 2.5, 100.0 })
        book.annotations.append(
            backupAnnotation("A", QStringLiteral("u%1").arg(location), location, QStringLiteral("x")));
    // With no location this annotation is sorted as 0, so it comes before 2.5.
    book.annotations.append(backupAnnotation("A", QStringLiteral("none"), std::nullopt, QStringLiteral("x")));
    Book cfiBook = backupBook(QStringLiteral("CFI"), QStringLiteral("T"), 0);
    for (const int step : { 100, 22, 4 }) {
        Annotation a = backupAnnotation("CFI", QStringLiteral("s%1").arg(step), 0.0, QStringLiteral("x"));
        // The locations are all 0.0, so only the CFI text can order these annotations.
        a.locationText = QStringLiteral("epubcfi(/6/%1[c]!/4/2,/1:0,/1:9)").arg(step);
        cfiBook.annotations.append(a);
    }
    book.path = QStringLiteral("/somewhere");
    book.isFinished = true;
    mergeBooks(file, { book, cfiBook });

    const QList<Book> first = booksFromBackup(file);
    const QList<Book> second = booksFromBackup(file);
    ASSERT_EQ(first.size(), 2);
    // The order of the returned books is not checked, so each one is picked by its asset ID.
    const Book& numbers = first[0].assetId == "A" ? first[0] : first[1];
    const Book& cfis = first[0].assetId == "A" ? first[1] : first[0];
    // The two calls must not share book IDs or annotation IDs.
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_NE(first[0].annotations[0].id, second[0].annotations[0].id);
    EXPECT_FALSE(numbers.path);
    EXPECT_FALSE(numbers.isFinished);
    QList<std::optional<double>> order;
    for (const Annotation& a : numbers.annotations)
        order.append(a.location);
    EXPECT_EQ(order, (QList<std::optional<double>> { std::nullopt, 2.5, 30.0, 100.0 }))
        << "a missing location counts as 0";
    QStringList steps;
    for (const Annotation& a : cfis.annotations)
        steps.append(*a.annotationUuid);
    // The steps compare as numbers, giving 4, 22, 100. A plain string compare would give 100, 22,
    // 4.
    EXPECT_EQ(steps, (QStringList { "s4", "s22", "s100" })) << "stored location text orders the book";
}

namespace {

// Noon UTC on the given day of one month, so a mark's day number identifies which step set it.
QDateTime day(int d)
{
    return QDateTime(QDate(2025, 5, d), QTime(12, 0), Qt::UTC);
}

// Builds a complete load: its time, whether books outside the library are judged, and the asset
// IDs the library held.
LiveLoadCoverage completeLoad(int d, QStringList libraryAssetIds, bool includesOrphans = false)
{
    return { day(d), includesOrphans, QSet<QString>(libraryAssetIds.begin(), libraryAssetIds.end()) };
}

// "A-1" for each marked annotation, "A" for a marked book, with the day it was marked.
QStringList marks(const BackupFile& file)
{
    QStringList list;
    // Book marks use the asset ID and annotation marks use the annotation key, each followed by
    // `@` and the day of the month.
    for (const BackupBook& book : file.books) {
        if (book.removedSince)
            list.append(book.assetId + "@" + QString::number(book.removedSince->date().day()));
        for (auto a = book.annotations.cbegin(); a != book.annotations.cend(); ++a)
            if (a->removedSince)
                list.append(a.key() + "@" + QString::number(a->removedSince->date().day()));
    }
    list.sort();
    return list;
}

} // namespace

// The first complete load covers everything, so nothing starts marked.
TEST(BackupMerge, removalMarksFollowTheLatestCompleteLoad)
{
    BackupFile file;
    const Book a = backupBook("A", "Kept", 3);
    const Book b = backupBook("B", "Emptied", 2);
    // The placeholder title makes this book an orphan, one with no library row.
    const Book orphan = backupBook("O", missingBookDataTitle, 1);
    LiveLoadCoverage first = completeLoad(1, { "A", "B" }, true);
    mergeBooks(file, { a, b, orphan }, &first);
    EXPECT_EQ(marks(file), QStringList());

    Book aLater = a;
    aLater.annotations.removeAt(1);
    struct Step {
        const char* what;
        QList<Book> books;
        std::optional<LiveLoadCoverage> coverage; // none: a partial merge
        QStringList marks;
    };
    // Step 1 marks A-1 and all of B on day 2, but leaves O alone because orphans are not judged.
    // Step 3 keeps the day-2 marks and marks O on day 3. Step 4 clears the marks of A and O, which
    // came back. Step 5 marks all of A on day 5. Step 6 clears everything.
    const Step steps[] = {
        { "without orphans a book without a library row is left alone; a book in the library whose "
          "annotations all went is marked with them",
            { aLater }, completeLoad(2, { "A", "B" }), { "A-1@2", "B-0@2", "B-1@2", "B@2" } },
        { "a partial merge marks nothing and clears nothing", { a, b }, std::nullopt,
            { "A-1@2", "B-0@2", "B-1@2", "B@2" } },
        { "a later complete load keeps the first date; with orphans the orphan is judged too", { aLater },
            completeLoad(3, { "A" }, true), { "A-1@2", "B-0@2", "B-1@2", "B@2", "O-0@3", "O@3" } },
        { "what comes back loses its mark", { a, orphan }, completeLoad(4, { "A", "B" }), { "B-0@2", "B-1@2", "B@2" } },
        { "an empty complete load marks every covered entry", {}, completeLoad(5, { "A", "B" }),
            { "A-0@5", "A-1@5", "A-2@5", "A@5", "B-0@2", "B-1@2", "B@2" } },
        { "everything back", { a, b, orphan }, completeLoad(6, {}, true), {} },
    };
    for (const Step& step : steps) {
        const BackupFile before = file;
        // A step without coverage passes null, which makes the merge partial.
        mergeBooks(file, step.books, step.coverage ? &*step.coverage : nullptr);
        EXPECT_EQ(marks(file), step.marks) << step.what;
        // 3 + 2 + 1 annotations, never fewer, because a mark never deletes.
        EXPECT_EQ(file.annotationCount(), 6) << "nothing is ever removed: " << step.what;
        // Annotation marks contain a hyphen from keys like A-1, and book marks do not. For step 1
        // that gives 3 of 4.
        EXPECT_EQ(file.removedAnnotationCount(), step.marks.filter("-").size()) << step.what;
    }

    // The marks survive the file and come back on the books read from it.
    LiveLoadCoverage last = completeLoad(7, { "A", "B" });
    // On day 7 only A-1 is missing and B is back, so A-1 is the single mark.
    mergeBooks(file, { aLater, b }, &last);
    const auto decoded = decodeBackupFile(encodeBackupFile(file));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), file);
    // The mark is carried onto the book's annotations, and no book is marked because both were in
    // the load.
    for (const Book& book : booksFromBackup(file)) {
        EXPECT_EQ(book.removedAnnotationCount(), book.assetId == "A" ? 1 : 0) << book.assetId.toStdString();
        EXPECT_FALSE(book.removedSince);
    }
}

// After the split, ours marks A-0 on day 9, and theirs marks A-1 on day 8 and adds A-new marked on
// day 7 and book Z marked on day 6.
TEST(BackupMerge, absorbingKeepsTheMarksOfWhatIsHeldAndTakesThoseOfWhatIsAdded)
{
    BackupFile ours;
    LiveLoadCoverage load = completeLoad(1, { "A" });
    mergeBooks(ours, { backupBook("A", "Ours", 2) }, &load);
    BackupFile theirs = ours;
    ours.books["A"].annotations["A-0"].removedSince = day(9);
    theirs.books["A"].annotations["A-1"].removedSince = day(8);
    theirs.books["A"].annotations.insert("A-new", AnnotationRecord(backupAnnotation("A", "A-new", 1, "x")));
    theirs.books["A"].annotations["A-new"].removedSince = day(7);
    mergeBooks(theirs, { backupBook("Z", "Theirs", 1) });
    theirs.books["Z"].removedSince = day(6);

    // A-0 and A-1 are held by ours and keep our marks, so A-1's mark from day 8 is dropped. A-new
    // and Z are added with their marks. That gives 4 annotations: A-0, A-1, A-new and Z's one.
    absorbBackupFile(ours, theirs);
    EXPECT_EQ(marks(ours), (QStringList { "A-0@9", "A-new@7", "Z@6" }));
    EXPECT_EQ(ours.annotationCount(), 4);
}

// The merge that reads and writes one book at a time gives what decoding the whole file and merging
// gives, whatever the pieces; a file it cannot take in one pass is declined, not half merged.
TEST(BackupMerge, bookByBookGivesWhatAWholeMergeGivesOrDeclines)
{
    BackupFile stored;
    mergeBooks(stored, { backupBook("X", "Ex", 3), backupBook("Y", "Why", 2), backupBook("P", "Placed", 1) });
    // One marked annotation checks that marks pass through the streamed merge.
    stored.books["Y"].annotations.begin()->removedSince = QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC);
    // The book stays under the member Q while its assetId is still P, and the load brings P again.
    stored.books.insert("Q", stored.books.take("P")); // a member name that is not its asset ID
    const QByteArray whole = encodeBackupFile(stored);
    // From `"books":` to the end, used to build a file where the version comes after the books.
    const QByteArray books = whole.mid(whole.indexOf("\"books\":"));
    BackupFile twice;
    twice.books.insert("Y", stored.books.value("Y"));
    twice.books["Y"].title = "Why again";
    const QByteArray again = encodeBackupFile(twice);
    // Skips the 9 characters of `"books":{` and drops the closing `}}`, leaving only the second
    // `"Y":{...}` member.
    const QByteArray secondY = again.mid(again.indexOf("\"books\":") + 9).chopped(2);
    Book placeholder = backupBook("X", missingBookDataTitle, 2, "later");
    // A placeholder load whose empty author must not replace the stored book data.
    placeholder.author.clear();
    const QList<Book> load { placeholder, backupBook("NEW", "New", 2), backupBook("P", "Placed", 1) };
    const LiveLoadCoverage coverage { QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), false, { "X", "Y", "P" } };
    const QDateTime updated(QDate(2026, 1, 3), QTime(4, 5, 6), Qt::UTC);

    // Every case except the truncated one decodes whole. The streamed merge declines both a
    // repeated book and a version placed after a non-empty books object.
    const struct {
        const char* name;
        QByteArray json;
        bool merges;
    } cases[] = {
        { "as written", whole, true },
        { "no books yet, the version last", R"({"books":{},"version":1})", true },
        { "one book twice", whole.chopped(2) + "," + secondY + "}}", false },
        { "the version after the books", "{" + books.chopped(1) + ",\"version\":1}", false },
        { "not a backup", whole.chopped(1), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs both as a partial merge and with coverage, so marking in the stream is
        // checked as well.
        for (const bool withCoverage : { false, true }) {
            const LiveLoadCoverage* scope = withCoverage ? &coverage : nullptr;
            QByteArray out;
            qsizetype at = 0;
            // The reader hands out at most 7 bytes at a time, splitting tokens and strings across
            // calls. When `at` reaches the end it returns an empty view.
            const auto summary = mergeBackupFile(
                [&] {
                    const QByteArrayView piece
                        = QByteArrayView(c.json).sliced(at, std::min<qsizetype>(7, c.json.size() - at));
                    at += piece.size();
                    return piece;
                },
                load, scope, updated,
                [&](QByteArrayView piece) {
                    out.append(piece);
                    return true;
                });
            const auto decoded = decodeBackupFile(c.json);
            // Only the truncated case fails to decode whole, so the other declines come from the
            // single pass.
            EXPECT_EQ(decoded.ok(), QByteArrayView(c.name) != "not a backup") << "declined, though decoded whole";
            if (!c.merges) {
                EXPECT_FALSE(summary);
                continue;
            }
            ASSERT_TRUE(decoded.ok() && summary);
            BackupFile expected = decoded.value();
            // The expected result comes from decoding the whole file, merging the same load with
            // the same coverage, and setting lastUpdated.
            mergeBooks(expected, load, scope);
            expected.lastUpdated = updated;
            const auto merged = decodeBackupFile(out);
            ASSERT_TRUE(merged.ok()) << merged.error().toStdString();
            EXPECT_EQ(merged.value(), expected);
            // The returned summary must match the summary of that expected file.
            EXPECT_EQ(*summary, expected.summary());
        }
    }

    // A sink that fails ends the pass.
    qsizetype at = 0;
    // Pieces of up to 64 KiB. The sink refuses the first write, so the merge must report failure.
    EXPECT_FALSE(mergeBackupFile(
        [&] {
            const QByteArrayView piece
                = QByteArrayView(whole).sliced(at, std::min<qsizetype>(1 << 16, whole.size() - at));
            at += piece.size();
            return piece;
        },
        load, &coverage, updated, [](QByteArrayView) { return false; }));
}
