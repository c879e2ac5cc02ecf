#include "library/reading_order.h"

#include <gtest/gtest.h>

using namespace pagelark;

namespace {

Annotation at(std::optional<QString> locationText, std::optional<double> location = 0.0, QString note = {})
{
    Annotation a;
    a.assetId = QStringLiteral("A");
    a.locationText = std::move(locationText);
    a.location = location;
    a.note = note;
    return a;
}

QStringList order(QList<Annotation> annotations)
{
    sortInReadingOrder(annotations);
    QStringList result;
    for (const Annotation& a : annotations)
        result << (a.note && !a.note->isEmpty() ? *a.note : a.locationText.value_or(QStringLiteral("-")));
    return result;
}

} // namespace

TEST(ReadingOrder, comparesCfiPositionsAsReadingOrder)
{
    struct Case {
        const char* earlier;
        const char* later;
    };
    const Case cases[] = {
        // Step numbers are integers, not text.
        { "epubcfi(/6/8[c04]!/4/2/2,/1:0,/1:10)", "epubcfi(/6/10[c05]!/4/2/2,/1:0,/1:10)" },
        { "epubcfi(/6/10[c05]!/4/2/2,/1:0,/1:10)", "epubcfi(/6/100[c50]!/4/2/2,/1:0,/1:10)" },
        { "epubcfi(/6/22!/4/2)", "epubcfi(/6/100!/4/2)" },
        // Offsets within one paragraph, compared last and as integers.
        { "epubcfi(/6/14[chap03]!/4/2/8,/1:9,/1:40)", "epubcfi(/6/14[chap03]!/4/2/8,/1:10,/1:12)" },
        { "epubcfi(/6/14[chap03]!/4/2/8,/1:120,/1:140)", "epubcfi(/6/14[chap03]!/4/2/8,/3:0,/3:5)" },
        { "epubcfi(/6/14!/4/2/8/1:5)", "epubcfi(/6/14!/4/2/8/1:50)" },
        // Id assertions are ignored, escaped brackets and commas inside them included.
        { "epubcfi(/6/12[zzz]!/4/2)", "epubcfi(/6/14[aaa]!/4/2)" },
        { "epubcfi(/6/4[a^,b^]]!/4/2,/1:3,/1:9)", "epubcfi(/6/4[x]!/4/2,/1:4,/1:9)" },
        // A container comes before what is inside it.
        { "epubcfi(/6/10!/4)", "epubcfi(/6/10!/4/2)" },
        // Numeric locations compare as numbers.
        { "2.5", "10" },
    };
    for (const Case& c : cases) {
        const Annotation earlier = at(QString::fromUtf8(c.earlier));
        const Annotation later = at(QString::fromUtf8(c.later));
        EXPECT_TRUE(compareReadingOrder(earlier, later)) << c.earlier << " < " << c.later;
        EXPECT_FALSE(compareReadingOrder(later, earlier)) << c.later << " !< " << c.earlier;
    }
}

TEST(ReadingOrder, sortsStablyWithMissingLocationsFirstAndUnparsableOnesLast)
{
    const QList<Annotation> annotations = {
        at(QStringLiteral("garbage"), 0.0, QStringLiteral("bad-1")),
        at(QStringLiteral("epubcfi(/6/100!/4/2,/1:0,/1:5)")),
        at(std::nullopt, std::nullopt, QStringLiteral("nothing")),
        at(QStringLiteral("epubcfi(/6/10!/4/2,/1:30,/1:35)")),
        at(QStringLiteral("epubcfi(/6/10!/4/2,/1:30,/1:35)"), 0.0, QStringLiteral("same-place-second")),
        at(QStringLiteral("epubcfi(/6/8!/4/2,/1:0,/1:5)")),
        at(QStringLiteral("epubcfi(/6/8!/4/2"), 0.0, QStringLiteral("bad-2")),
        at(QStringLiteral("epubcfi(/6/10!/4/2,/1:4,/1:35)")),
    };
    EXPECT_EQ(order(annotations),
        QStringList({
            QStringLiteral("nothing"),
            QStringLiteral("epubcfi(/6/8!/4/2,/1:0,/1:5)"),
            QStringLiteral("epubcfi(/6/10!/4/2,/1:4,/1:35)"),
            QStringLiteral("epubcfi(/6/10!/4/2,/1:30,/1:35)"),
            QStringLiteral("same-place-second"),
            QStringLiteral("epubcfi(/6/100!/4/2,/1:0,/1:5)"),
            QStringLiteral("bad-1"),
            QStringLiteral("bad-2"),
        }));
}

TEST(ReadingOrder, fallsBackToNumericLocationWithoutText)
{
    // Backups written before the location text was kept only have the number.
    const QList<Annotation> annotations = {
        at(std::nullopt, 30.0, QStringLiteral("30")),
        at(std::nullopt, 4.0, QStringLiteral("4")),
        at(std::nullopt, 100.0, QStringLiteral("100")),
        at(std::nullopt, std::nullopt, QStringLiteral("missing")),
        at(std::nullopt, -2.0, QStringLiteral("-2")),
    };
    EXPECT_EQ(order(annotations),
        QStringList({ QStringLiteral("-2"), QStringLiteral("missing"), QStringLiteral("4"), QStringLiteral("30"),
            QStringLiteral("100") }));
}

TEST(ReadingOrder, readsOnlyWellFormedCfisAsPositions)
{
    // A location that is not a usable CFI sorts after every one that is.
    const Annotation unusable = at(QStringLiteral("garbage"));
    const struct {
        const char* text;
        bool usable;
    } cases[] = {
        { "  epubcfi(/6/4!/4/2)  ", true }, { "epubcfi(/6/4!/4/2,,/1:9)", true }, // a range with an empty start
        { "epubcfi(/6/4!/4/2,:5,:9)", true },
        { "epubcfi(/6/4[a,b]!/4,/1:0,/1:2)", true }, // commas inside an id assertion
        { "epubcfi(/6/4!/4/2~3.5)", true }, // temporal and spatial offsets are skipped
        { "epubcfi(/6/4!/4/2,/1:3~2@4:5,/1:9)", true },
        { "epubcfi(/6/4!/4/2,/1:3)", false }, // a range needs a start and an end
        { "epubcfi(/6/4!/4/2,/1:3,/1:9,/1:12)", false }, { "epubcfi(/6/4!/4/2,/1:3,/1:9", false },
        { "epubcfi(/6/4[open!/4/2)", false }, { "epubcfi(6/4)", false }, { "epubcfi(/6/x)", false },
        { "epubcfi(/6/1234567890123456789)", false }, // a step too large to compare
    };
    for (const auto& c : cases) {
        const Annotation a = at(QString::fromUtf8(c.text));
        EXPECT_EQ(compareReadingOrder(a, unusable), c.usable) << c.text;
        EXPECT_FALSE(compareReadingOrder(unusable, a)) << c.text;
    }
}
