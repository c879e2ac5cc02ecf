/*
 * Checks the annotation helpers from library/book.h: type labels, word counts, highlight colours,
 * tallies, the latest annotation date and identity by id. A local builder makes annotations for
 * asset "A" with a chosen text, note and type, and each test feeds it or plain values straight to
 * the free functions, mostly from tables of cases.
 */
#include "library/book.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pagelark;

namespace {

// Type defaults to 2, which typeName labels "Highlight"; every field not set here keeps the
// Annotation default, so each call gets its own id.
Annotation annotation(std::optional<QString> text, std::optional<QString> note, std::int64_t type = 2)
{
    Annotation a;
    a.assetId = QStringLiteral("A");
    a.selectedText = std::move(text);
    a.note = std::move(note);
    a.type = type;
    return a;
}

} // namespace

TEST(LibraryModel, typeNameLabelsKnownAndUnknownCodes)
{
    // Codes 0 to 3 have names; any other code, negative ones included, falls back to "Type N".
    const std::pair<std::int64_t, const char*> cases[] = {
        { 0, "Deleted/Unknown" },
        { 1, "Note" },
        { 2, "Highlight" },
        { 3, "Note with Highlight" },
        { 7, "Type 7" },
        { -1, "Type -1" },
    };
    for (const auto& [code, label] : cases)
        EXPECT_EQ(typeName(code), QString::fromUtf8(label)) << code;
}

TEST(LibraryModel, wordCountSplitsAtSpacesOnly)
{
    struct Case {
        std::optional<QString> text, note;
        int words;
    };
    // Only the space character separates words: "two\nwords" and "tab\tseparated" count as one
    // word each, and a run of spaces is one gap. Text and note words are added, so "two words"
    // with note "note" gives 3, while spaces alone give 0.
    const Case cases[] = {
        { QStringLiteral("two  words"), std::nullopt, 2 },
        { QStringLiteral("two\nwords"), std::nullopt, 1 },
        { QStringLiteral("two words"), QStringLiteral("note"), 3 },
        { std::nullopt, QStringLiteral("note"), 1 },
        { std::nullopt, std::nullopt, 0 },
        { QStringLiteral("   "), QStringLiteral(" "), 0 },
        { QStringLiteral("tab\tseparated"), std::nullopt, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordCount(annotation(c.text, c.note)), c.words) << c.text.value_or("-").toStdString();
}

TEST(LibraryModel, highlightColorFollowsAppleBooksStyleNumbers)
{
    // Only style numbers 1 to 6 have a colour; null, 0 and anything outside that range give none.
    EXPECT_EQ(highlightColor(std::nullopt), std::nullopt);
    EXPECT_EQ(highlightColor(0), std::nullopt);
    EXPECT_EQ(highlightColor(1), NamedColor::Green);
    EXPECT_EQ(highlightColor(2), NamedColor::Blue);
    EXPECT_EQ(highlightColor(3), NamedColor::Yellow);
    EXPECT_EQ(highlightColor(4), NamedColor::Pink);
    EXPECT_EQ(highlightColor(5), NamedColor::Purple);
    EXPECT_EQ(highlightColor(6), NamedColor::Orange);
    EXPECT_EQ(highlightColor(7), std::nullopt);
    EXPECT_EQ(highlightColor(-2), std::nullopt);
}

TEST(LibraryModel, tallyCountsKindsAndWords)
{
    EXPECT_EQ(tally({}), AnnotationTally {});
    const QList<Annotation> list = {
        annotation(QStringLiteral("a b"), std::nullopt, 2),
        annotation(std::nullopt, QStringLiteral("c"), 1),
        annotation(QStringLiteral("d"), QStringLiteral("e f"), 3),
        annotation(QStringLiteral("g"), std::nullopt, 0),
    };
    // The last field sums the words of all four annotations, the type-0 one included: 2 ("a b") +
    // 1 ("c") + 3 ("d" and "e f") + 1 ("g") = 7.
    EXPECT_EQ(tally(list), (AnnotationTally { 4, 1, 1, 1, 7 }));
}

TEST(LibraryModel, latestAnnotationDateIgnoresUndatedAnnotations)
{
    Book book;
    book.annotations = { annotation(QStringLiteral("x"), std::nullopt), annotation(QStringLiteral("y"), std::nullopt) };
    EXPECT_EQ(latestAnnotationDate(book), std::nullopt);
    // A creation date of 0 seconds maps to midnight on 2001-01-01 UTC, so Apple seconds count from
    // that moment.
    book.annotations[0].creationDate = 0;
    EXPECT_EQ(latestAnnotationDate(book), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    // A day and half a second later wins over the first date; comparing milliseconds keeps the
    // half second in the check.
    book.annotations[1].creationDate = 86400.5;
    EXPECT_EQ(latestAnnotationDate(book)->toMSecsSinceEpoch(), dateFromAppleSeconds(86400.5).toMSecsSinceEpoch());
}

TEST(LibraryModel, everyBuildHasItsOwnIdentity)
{
    // Equality and hashing go by id: a copy keeps the id and is equal, but a new id makes an
    // otherwise identical annotation unequal, so the set holds 2.
    const Annotation a = annotation(QStringLiteral("x"), std::nullopt);
    Annotation copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_EQ(qHash(a), qHash(copy));
    Annotation rebuilt = a;
    rebuilt.id = QUuid::createUuid();
    EXPECT_NE(a, rebuilt);
    QSet<Annotation> set { a, copy, rebuilt };
    EXPECT_EQ(set.size(), 2);
}

TEST(LibraryModel, recordIdsAreDistinctRandomUuids)
{
    QSet<QUuid> ids;
    // Every default-built annotation draws a random (version 4, DCE variant) UUID; 10000 draws
    // must all differ.
    for (int i = 0; i < 10000; ++i) {
        const QUuid id = Annotation().id;
        EXPECT_EQ(id.version(), QUuid::Random);
        EXPECT_EQ(id.variant(), QUuid::DCE);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 10000);
}
