#include "browse/library_search.h"
#include "browse/search_folding.h"

#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <random>

using namespace pagelark;

namespace {

Annotation annotation(const char* text, const char* note = nullptr)
{
    Annotation a;
    if (text)
        a.selectedText = QString::fromUtf8(text);
    if (note)
        a.note = QString::fromUtf8(note);
    a.annotationUuid = QUuid::createUuid().toString();
    return a;
}

Book book(const char* assetId, QList<Annotation> annotations)
{
    Book b;
    b.assetId = QString::fromUtf8(assetId);
    b.title = b.assetId;
    b.annotations = std::move(annotations);
    return b;
}

// "ASSET:position" of each hit, in result order.
QStringList hitNames(const LibrarySearchIndex& index, const LibrarySearchResult& result)
{
    QStringList names;
    for (const LibrarySearchGroup& group : result.groups) {
        for (const qsizetype a : group.annotations)
            names << index.books()[group.book].assetId + u':' + QString::number(a);
    }
    return names;
}

} // namespace

TEST(SearchFolding, foldsCaseDiacriticsAndCompatibilityFormsWithIcu)
{
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        { "Café", "cafe" },
        { "Cafe\u0301", "cafe" }, // decomposed accent
        { "NAÏVE", "naive" },
        { "Straße", "strasse" },
        { "ẞ", "ss" },
        { "ﬁne ﬂour", "fine flour" }, // ligatures
        { "ＰＡＧＥ", "page" }, // full-width
        { "ｶﾞ", "カ" }, // half-width katakana with its voicing mark
        { "Ἀθῆναι ΣΟΦΟΣ", "αθηναι σοφοσ" }, // Greek breathing and accents; final sigma
        { "İstanbul", "istanbul" },
        { "co\u00ADoperate", "cooperate" }, // soft hyphen is default-ignorable
        { "Ærø Łódź đ ı", "ærø łodz đ ı" }, // letters of their own stay
        { "Tiếng Việt", "tieng viet" },
        { "読書会の前に", "読書会の前に" },
        { "각", "각" }, // Hangul stays composed, so a syllable never matches inside another
        { "שָׁלוֹם", "שלום" }, // Hebrew points are diacritics
        { "", "" },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(searchFolded(text), QString::fromUtf8(c.folded)) << c.text;
        std::string utf8 = "x";
        appendSearchFolded(text, utf8);
        EXPECT_EQ(utf8, std::string("x") + c.folded) << c.text;
    }
}

TEST(SearchFolding, theAsciiShortcutAgreesWithIcu)
{
    // A non-ASCII letter beside each ASCII character sends it through ICU.
    for (char16_t c = 0; c < 0x80; ++c) {
        const QString ascii(QChar { c });
        const QString viaIcu = searchFolded(ascii + u'é');
        EXPECT_EQ(searchFolded(ascii) + u'e', viaIcu) << int(c);
        std::string utf8;
        appendSearchFolded(ascii, utf8);
        EXPECT_EQ(QString::fromStdString(utf8) + u'e', viaIcu) << int(c);
    }
}

TEST(SearchFolding, foldingInStretchesEqualsFoldingTheWholeText)
{
    // The folding spelled out on whole texts with ICU's C++ API: the oracle for the shortcuts.
    const auto whole = [](const QString& text) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
        s = icu::Normalizer2::getNFKCCasefoldInstance(status)->normalize(s, status);
        s = icu::Normalizer2::getNFDInstance(status)->normalize(s, status);
        icu::UnicodeString bare;
        for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
            const UChar32 c = s.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK || !u_hasBinaryProperty(c, UCHAR_DIACRITIC))
                bare.append(c);
        }
        s = icu::Normalizer2::getNFCInstance(status)->normalize(bare, status);
        EXPECT_TRUE(U_SUCCESS(status));
        return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
    };
    // ASCII beside combining marks (acute, cedilla, the Greek iota subscript that case folds to
    // a letter), Hangul jamo that compose, compatibility and case-folding specials, a pair and a
    // lone surrogate.
    const QStringList pieces = { "a", "E", "z", " ", ".", "=", "\u0338", "\u0301", "\u0327", "\u0345", "é", "Ǆ", "ǅ",
        "İ", "ß", "ﬁ", "\u00A0", "\u00A8", "\u00AD", "\u1100", "\u1161", "\u11A8", "각", "Σ", "ς", "क", "\u094D", "ष",
        "\u0E34", "ｶ", "\uFF9E", "😀", QString(QChar(0xDC00)) };
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        for (unsigned n = random() % 10; n > 0; --n)
            text += pieces[random() % pieces.size()];
        ASSERT_EQ(searchFolded(text), whole(text)) << qPrintable(text);
    }
}

TEST(SearchFolding, queriesSplitOnWhiteSpaceAndMatchInPassageOrNote)
{
    struct Case {
        const char* query;
        QStringList terms;
    } cases[] = {
        { "  Café  NAÏVE ", { "cafe", "naive" } },
        { "river\tnight\nriver\u00A0RIVER", { "river", "night" } }, // any white space; repeats once
        { "\u0301 ¨ x", { "x" } }, // terms that fold to nothing
        { "   ", {} },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchTerms(QString::fromUtf8(c.query)), c.terms) << c.query;

    // The pane's use: fold its texts once, its query on each keystroke.
    const QString passage = searchFolded(u"Le café était fermé.");
    const QString note = searchFolded(u"Naïve, perhaps.");
    EXPECT_TRUE(foldedContains(passage, u"cafe"));
    EXPECT_TRUE(matchesAllTerms(passage, note, searchTerms(QStringLiteral("CAFE naive"))));
    EXPECT_FALSE(matchesAllTerms(passage, note, searchTerms(QStringLiteral("cafe closed"))));
    EXPECT_FALSE(matchesAllTerms(passage, note, searchTerms(QStringLiteral("fermé.naïve")))); // never across
    EXPECT_TRUE(matchesAllTerms(passage, note, {}));
}

TEST(LibrarySearch, findsEveryTermGroupedByBookInTheGivenOrder)
{
    const LibrarySearchIndex index({
        book("WALDEN",
            {
                annotation("I went to the woods because I wished to live deliberately."),
                annotation("The café by the pond", "A naïve thought, written at night."),
                annotation(nullptr, "Only a note: the river at night."),
                annotation("Ends with the word end", "note begins here"),
            }),
        book("EMPTY", {}),
        book("STRASSE",
            {
                annotation("Die Straße war leer.", "ﬁne"),
                annotation("読書会の前に読み直す。"),
                annotation("", ""),
            }),
        book("RIVER", { annotation("A RIVER, a river, and the night.") }),
        book("BROKEN", { annotation(nullptr, "x?y") }),
    });
    ASSERT_EQ(index.annotationCount(), 9);
    const QStringList sidebar = { QStringLiteral("RIVER"), QStringLiteral("STRASSE"), QStringLiteral("WALDEN") };

    struct Case {
        const char* query;
        QStringList hits;
    } cases[] = {
        { "cafe", { "WALDEN:1" } },
        { "NAIVE", { "WALDEN:1" } },
        { "CAFÉ naive", { "WALDEN:1" } }, // one term in the passage, one in the note
        { "pond night", { "WALDEN:1" } },
        { "river night", { "RIVER:0", "WALDEN:2" } }, // in the sidebar's order
        { "night", { "RIVER:0", "WALDEN:1", "WALDEN:2" } },
        { "endnote", {} }, // never across the passage and its note
        { "end note", { "WALDEN:3" } },
        { "here", { "WALDEN:3" } }, // in a note, at the end of a book
        { "woods river", {} },
        { "strasse", { "STRASSE:0" } },
        { "STRAẞE", { "STRASSE:0" } },
        { "fine", { "STRASSE:0" } }, // the note holds the ligature
        { "読書", { "STRASSE:1" } },
        { "読み 会", { "STRASSE:1" } },
        { "the the", { "RIVER:0", "WALDEN:0", "WALDEN:1", "WALDEN:2", "WALDEN:3" } },
        { "e", { "RIVER:0", "STRASSE:0", "WALDEN:0", "WALDEN:1", "WALDEN:2", "WALDEN:3" } },
        { "zebra", {} },
        { "   ", {} },
        { "x?y", { "BROKEN:0" } },
    };
    for (const Case& c : cases) {
        const LibrarySearchResult result = searchLibrary(index, QString::fromUtf8(c.query), sidebar);
        EXPECT_EQ(hitNames(index, result), c.hits) << c.query;
        EXPECT_EQ(result.hitCount, c.hits.size()) << c.query;
    }
    EXPECT_TRUE(searchLibrary(index, QStringLiteral(" \t "), sidebar).terms.isEmpty());

    // A lone surrogate (text from a damaged row) is found by the same, never by a "?".
    const QString broken = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("ÿ");
    Book damaged = book("DAMAGED", { annotation(nullptr, "plain") });
    damaged.annotations.first().note = broken;
    const LibrarySearchIndex withDamage({ damaged });
    EXPECT_EQ(hitNames(withDamage, searchLibrary(withDamage, broken.toUpper(), {})), QStringList { "DAMAGED:0" });
    EXPECT_EQ(hitNames(withDamage, searchLibrary(withDamage, QStringLiteral("x?"), {})), QStringList());

    // Books the order leaves out follow in the library's order; without an order, all do.
    EXPECT_EQ(hitNames(index, searchLibrary(index, QStringLiteral("night"), { QStringLiteral("WALDEN") })),
        (QStringList { "WALDEN:1", "WALDEN:2", "RIVER:0" }));
    EXPECT_EQ(hitNames(index, searchLibrary(index, QStringLiteral("night"), {})),
        (QStringList { "WALDEN:1", "WALDEN:2", "RIVER:0" }));
    EXPECT_EQ(hitNames(LibrarySearchIndex(), searchLibrary(LibrarySearchIndex(), QStringLiteral("night"), {})),
        QStringList());
}

TEST(LibrarySearch, agreesWithFoldingEachAnnotationOnItsOwn)
{
    // Random libraries of short accented texts (empty books, empty and missing texts included)
    // against the plain per-annotation match.
    std::mt19937 random(20240613);
    const QStringList syllables = { "ca", "fé", "na", "ïv", "e", "Ré", "SS", "ß", "ﬁ", "读", " ", " ", "\n", "ø" };
    const auto text = [&]() -> std::optional<QString> {
        if (random() % 5 == 0)
            return std::nullopt;
        QString t;
        for (unsigned n = random() % 12; n > 0; --n)
            t += syllables[random() % syllables.size()];
        return t;
    };
    for (int round = 0; round < 20; ++round) {
        QList<Book> books;
        QStringList order;
        for (int b = 0; b < 12; ++b) {
            Book book;
            book.assetId = QStringLiteral("B%1").arg(b);
            for (unsigned n = random() % 6; n > 0; --n) {
                Annotation a;
                a.selectedText = text();
                a.note = text();
                book.annotations.append(a);
            }
            books.append(book);
            order.prepend(book.assetId);
        }
        const LibrarySearchIndex index(books);
        for (int q = 0; q < 40; ++q) {
            QString query;
            for (unsigned n = 1 + random() % 4; n > 0; --n)
                query += syllables[random() % syllables.size()] + (random() % 3 == 0 ? QStringLiteral(" ") : QString());
            const QStringList terms = searchTerms(query);
            QStringList expected;
            for (qsizetype b = books.size() - 1; b >= 0; --b) {
                for (qsizetype a = 0; a < books[b].annotations.size(); ++a) {
                    const Annotation& annotation = books[b].annotations[a];
                    if (!terms.isEmpty()
                        && matchesAllTerms(searchFolded(annotation.selectedText.value_or(QString())),
                            searchFolded(annotation.note.value_or(QString())), terms))
                        expected << books[b].assetId + u':' + QString::number(a);
                }
            }
            ASSERT_EQ(hitNames(index, searchLibrary(index, query, order)), expected) << qPrintable(query);
        }
    }
}
