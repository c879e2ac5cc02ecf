/*
 * Table checks of three pure card helpers. copyText builds the clipboard text from a passage and a
 * note. cardColor and recencyColor pick a named colour.
 */
#include "app/annotation_card.h"

#include <gtest/gtest.h>

namespace pagelark {
namespace {

TEST(CardCopyText, joinsPassageAndNoteExactly)
{
    struct Case {
        std::optional<QString> text, note;
        QString expected;
    };
    // Empty strings behave like absent ones. With both parts present the result is the passage, a
    // blank line, then "Note: " and the note.
    const QList<Case> cases = {
        { QStringLiteral("Simplify."), std::nullopt, QStringLiteral("Simplify.") },
        { QString(), QStringLiteral("A thought"), QStringLiteral("A thought") },
        { std::nullopt, QStringLiteral("A thought"), QStringLiteral("A thought") },
        { QStringLiteral("Simplify."), QStringLiteral("A thought"), QStringLiteral("Simplify.\n\nNote: A thought") },
        { QStringLiteral("Simplify."), QString(), QStringLiteral("Simplify.") },
        { std::nullopt, std::nullopt, QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(copyText(c.text, c.note), c.expected) << c.expected.toStdString();
}

TEST(CardColors, styleColourWhenKnownElseKindColour)
{
    EXPECT_EQ(cardColor(1, 4, true), NamedColor::Pink);
    EXPECT_EQ(cardColor(1, 4, false), NamedColor::Green);
    EXPECT_EQ(cardColor(2, 0, true), NamedColor::Yellow);
    EXPECT_EQ(cardColor(3, 7, true), NamedColor::Blue);
    EXPECT_EQ(cardColor(3, std::nullopt, true), NamedColor::Blue);
    EXPECT_EQ(cardColor(0, std::nullopt, true), NamedColor::Gray);
    EXPECT_EQ(cardColor(2, 1, true), NamedColor::Green);
    EXPECT_EQ(cardColor(2, 5, true), NamedColor::Purple);
}

TEST(CardColors, recencyCountsWholeElapsedDays)
{
    // Worked ages: 23 hours is under one whole day, giving Red. Days 1 through 7 give Orange, and
    // day 8 gives none. A date 3 days in the future also falls in the Orange range.
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(recencyColor(now.addSecs(-23 * 3600), now), NamedColor::Red);
    EXPECT_EQ(recencyColor(now.addDays(-1), now), NamedColor::Orange);
    EXPECT_EQ(recencyColor(now.addDays(-7), now), NamedColor::Orange);
    EXPECT_EQ(recencyColor(now.addDays(-8), now), std::nullopt);
    EXPECT_EQ(recencyColor(now.addDays(3), now), NamedColor::Orange);
    EXPECT_EQ(recencyColor(std::nullopt, now), std::nullopt);
}

} // namespace
} // namespace pagelark
