/*
 * Checks BookMetadata's value rules on small hand-built records: which fields count as content,
 * how fillMissing merges a second record without overwriting and notes a source name, how toJson
 * and bookMetadataFromJson encode, validate and round-trip a record, and how distinctSubjects
 * bounds a subject list. Each test builds fresh records, so no state passes from one test to the
 * next.
 */
#include "metadata/book_metadata.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pagelark;

TEST(BookMetadata, hasContentIgnoresLanguageCoverSourcesAndDate)
{
    BookMetadata m;
    EXPECT_FALSE(m.hasContent());
    m.language = QStringLiteral("en");
    m.coverURL = QStringLiteral("https://example.org/c.jpg");
    m.sources = { QStringLiteral("EPUB file") };
    m.fetchDate = QDateTime::currentDateTimeUtc();
    // Language, cover URL, sources and fetch date are all set here, yet the record still reports
    // no content; only the fields tried below count.
    EXPECT_FALSE(m.hasContent());

    // Builds a default record, applies one setter and reports hasContent, so each case below shows
    // that a single field is enough on its own.
    const auto withField = [](auto set) {
        BookMetadata r;
        set(r);
        return r.hasContent();
    };
    EXPECT_TRUE(withField([](BookMetadata& r) { r.isbn = QStringLiteral("9780000000000"); }));
    EXPECT_TRUE(withField([](BookMetadata& r) { r.publisher = QStringLiteral("P"); }));
    EXPECT_TRUE(withField([](BookMetadata& r) { r.publishedDate = QStringLiteral("1999"); }));
    EXPECT_TRUE(withField([](BookMetadata& r) { r.bookDescription = QStringLiteral("D"); }));
    // A page count of zero still counts, so it is the presence of the optional, not its value,
    // that matters.
    EXPECT_TRUE(withField([](BookMetadata& r) { r.pageCount = 0; }));
    EXPECT_TRUE(withField([](BookMetadata& r) { r.subjects = { QStringLiteral("S") }; }));
}

TEST(BookMetadata, fillMissingKeepsFilledFieldsAndNotesTheSourceOnce)
{
    BookMetadata receiver;
    receiver.publisher = QStringLiteral("First");
    receiver.subjects = { QStringLiteral("One") };

    BookMetadata other;
    other.publisher = QStringLiteral("Second");
    other.subjects = { QStringLiteral("Two"), QStringLiteral("Three") };
    other.coverURL = QStringLiteral("https://c");
    other.sources = { QStringLiteral("ignored") };
    other.fetchDate = QDateTime::currentDateTimeUtc();

    // The receiver already has a publisher and subjects, so only the cover is taken; other's
    // sources and fetch date are not copied, and the receiver's sources hold just the name passed
    // in.
    receiver.fillMissing(other, QStringLiteral("A"));
    EXPECT_EQ(receiver.publisher, QStringLiteral("First"));
    EXPECT_EQ(receiver.subjects, QStringList { QStringLiteral("One") });
    EXPECT_EQ(receiver.coverURL, QStringLiteral("https://c")); // a cover alone still names the source
    EXPECT_EQ(receiver.sources, QStringList { QStringLiteral("A") });
    EXPECT_FALSE(receiver.fetchDate);

    BookMetadata more;
    more.pageCount = 12;
    // Filling the page count under the same name adds no second "A", because a source name is
    // noted once.
    receiver.fillMissing(more, QStringLiteral("A"));
    EXPECT_EQ(receiver.pageCount, 12);
    EXPECT_EQ(receiver.sources, QStringList { QStringLiteral("A") });

    // Every field other offers is already set, so "B" is not added: a name is recorded only when
    // something was filled.
    receiver.fillMissing(other, QStringLiteral("B")); // nothing left to fill
    EXPECT_EQ(receiver.sources, QStringList { QStringLiteral("A") });

    BookMetadata empty;
    BookMetadata subjects;
    subjects.subjects = { QStringLiteral("X"), QStringLiteral("Y") };
    // An empty receiver takes the whole subject list in order, and the name is recorded even
    // though subjects were the only field filled.
    empty.fillMissing(subjects, QStringLiteral("C"));
    EXPECT_EQ(empty.subjects, (QStringList { QStringLiteral("X"), QStringLiteral("Y") }));
    EXPECT_EQ(empty.sources, QStringList { QStringLiteral("C") });
}

TEST(BookMetadata, jsonLeavesOutAbsentFieldsAndRoundTrips)
{
    BookMetadata m;
    m.publisher = QStringLiteral("P");
    // Absent optionals are left out of the JSON, while the two lists are written as empty arrays.
    const QJsonObject sparse = toJson(m);
    EXPECT_FALSE(sparse.contains(QStringLiteral("isbn")));
    EXPECT_FALSE(sparse.contains(QStringLiteral("fetchDate")));
    EXPECT_EQ(sparse.value(QStringLiteral("subjects")), QJsonArray());
    EXPECT_EQ(sparse.value(QStringLiteral("sources")), QJsonArray());

    m.isbn = QStringLiteral("9780306406157");
    m.publishedDate = QStringLiteral("2001-02");
    // Non-ASCII text and embedded quotes must come back from JSON unchanged.
    m.bookDescription = QStringLiteral("Über \"quoted\"");
    m.subjects = { QStringLiteral("Fiction") };
    m.language = QStringLiteral("de");
    // A page count too large for a 32-bit integer shows that the field is not narrowed on the way
    // out or back.
    m.pageCount = 4294967297LL;
    m.coverURL = QStringLiteral("https://c");
    m.sources = { QStringLiteral("EPUB file") };
    // The 600 ms are dropped when written, because the JSON form keeps whole seconds in UTC with a
    // trailing Z; the decoded record is therefore compared against the time without them.
    m.fetchDate = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 600), Qt::UTC);
    const QJsonObject full = toJson(m);
    EXPECT_EQ(full.value(QStringLiteral("fetchDate")).toString(), QStringLiteral("2025-03-01T09:30:00Z"));

    const std::optional<BookMetadata> back = bookMetadataFromJson(full);
    ASSERT_TRUE(back);
    BookMetadata expected = m;
    expected.fetchDate = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC); // whole seconds
    EXPECT_EQ(*back, expected);
}

TEST(BookMetadata, jsonOfTheWrongShapeIsRejected)
{
    // In order: subjects missing, sources missing, a non-string subject, a numeric ISBN, a string
    // page count, a fractional page count, a date without the T separator, a date with fractional
    // seconds, and a top-level array instead of an object.
    const char* const rejected[] = {
        R"({"sources": []})",
        R"({"subjects": []})",
        R"({"subjects": [1], "sources": []})",
        R"({"subjects": [], "sources": [], "isbn": 9780306406157})",
        R"({"subjects": [], "sources": [], "pageCount": "12"})",
        R"({"subjects": [], "sources": [], "pageCount": 12.5})",
        R"({"subjects": [], "sources": [], "fetchDate": "2025-03-01 09:30:00"})",
        R"({"subjects": [], "sources": [], "fetchDate": "2025-03-01T09:30:00.123Z"})",
        R"([])",
    };
    for (const char* json : rejected) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // An array document is passed on as an array value rather than as an empty object, so the
        // last case really tests the top-level shape.
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        EXPECT_FALSE(bookMetadataFromJson(value)) << json;
    }
    // A null ISBN reads as absent, and an unknown key is ignored rather than rejecting the record.
    const QJsonObject tolerated = QJsonDocument::fromJson(
        R"({"subjects": [], "sources": [], "isbn": null, "pageCount": 12, "unknown": {"a": 1}})")
                                      .object();
    const std::optional<BookMetadata> m = bookMetadataFromJson(tolerated);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->isbn);
    EXPECT_EQ(m->pageCount, 12);
}

// Subjects from the services are merged with the same bounds as the package's.
TEST(BookMetadata, subjectsFromEverySourceAreDistinctAndBounded)
{
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("Subject %1").arg(i % 120) << QString();
    // Each of the 300 rounds adds a subject that repeats every 120 rounds, plus an empty string.
    // Empty strings are dropped and duplicates collapse, keeping first appearances in order, and
    // the list is cut at maximumSubjects starting from "Subject 0".
    const QStringList kept = distinctSubjects(many);
    ASSERT_EQ(kept.size(), maximumSubjects);
    EXPECT_EQ(kept.first(), QStringLiteral("Subject 0"));
    EXPECT_EQ(kept.last(), QStringLiteral("Subject 49"));

    BookMetadata receiver;
    BookMetadata other;
    other.subjects = many;
    // fillMissing applies the same filtering and bound to subjects taken from another record.
    receiver.fillMissing(other, QStringLiteral("A"));
    EXPECT_EQ(receiver.subjects, kept);

    // A character outside the basic plane is never split at the cut.
    const QString emoji = QString(maximumSubjectLength - 2, u'x') + QString::fromUtf8("\xF0\x9F\x93\x9A") + u'y';
    const QString cut = distinctSubjects({ emoji }).first();
    EXPECT_EQ(cut, QString(maximumSubjectLength - 2, u'x') + QChar(0x2026));
}
