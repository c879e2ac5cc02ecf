#include "app/theme.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

struct Pair {
    const char* what;
    QColor foreground;
    QColor background;
    double minimum;
};

// Every pair of colours the views draw text or symbols with, as they compose them.
QList<Pair> pairsDrawnIn(const Theme& t)
{
    const QColor white(Qt::white);
    QList<Pair> pairs;
    const QList<std::pair<const char*, QColor>> surfaces
        = { { "window", t.window() }, { "sidebar", t.sidebar() }, { "toolbar", t.toolbar() },
              { "control", t.controlBackground() }, { "field", t.textBackground() }, { "menu", t.menuBackground() } };
    for (const auto& [name, surface] : surfaces) {
        pairs << Pair { name, t.text(), surface, 4.5 } << Pair { name, t.secondaryText(), surface, 4.5 }
              << Pair { name, t.tertiaryText(), surface, 4.5 } << Pair { name, t.accentText(), surface, 4.5 };
        for (int c = int(NamedColor::Red); c <= int(NamedColor::Gray); ++c) {
            const QColor named = t.named(NamedColor(c));
            // Warnings, status lines and links in a named colour; dots and symbols need 3:1.
            pairs << Pair { name, t.readable(named, surface), surface, 4.5 }
                  << Pair { name, t.readable(named, surface, 3.0), surface, 3.0 };
        }
    }
    // The selected book row: its summary line turns secondary there.
    pairs << Pair { "selected row", t.secondaryText(), t.blend(t.selection(), t.sidebar()), 4.5 };
    // An active filter popup: accent label on an accent tint.
    pairs << Pair { "active filter", t.accentText(), t.blend(t.withOpacity(t.accent(), 0.12), t.controlBackground()),
        4.5 };
    // White text on accent fills: highlighted menu entries, the selected help topic, default buttons.
    pairs << Pair { "accent fill", white, t.accent(), 4.5 };
    // A destructive stock button: red on the button face.
    pairs << Pair { "destructive button", t.readable(t.named(NamedColor::Red), t.buttonFace()), t.buttonFace(), 4.5 };
    // Focus rings and the off switch against what is around them.
    pairs << Pair { "focus ring", t.focusRing(), t.window(), 3.0 }
          << Pair { "focus ring", t.focusRing(), t.sidebar(), 3.0 }
          << Pair { "focus ring", t.focusRing(), t.controlBackground(), 3.0 }
          << Pair { "switch off", t.switchOff(), t.controlBackground(), 3.0 };
    for (int c = int(NamedColor::Red); c <= int(NamedColor::Gray); ++c) {
        const QColor named = t.named(NamedColor(c));
        // The kind chip of a card and the note label: the colour on its own 15 % / 10 % tint.
        const QColor chip = t.blend(t.withOpacity(named, 0.15), t.controlBackground());
        const QColor note = t.blend(t.withOpacity(named, 0.10), t.controlBackground());
        // Help callouts on the window.
        const QColor callout = t.blend(t.withOpacity(named, t.dark() ? 0.16 : 0.10), t.window());
        pairs << Pair { "chip", t.readable(named, chip), chip, 4.5 }
              << Pair { "note label", t.readable(named, note), note, 4.5 }
              << Pair { "callout", t.readable(named, callout), callout, 4.5 };
    }
    // The stock controls' palette.
    const QPalette p = t.palette();
    pairs << Pair { "tooltip", p.color(QPalette::ToolTipText), p.color(QPalette::ToolTipBase), 4.5 }
          << Pair { "picker highlight", p.color(QPalette::HighlightedText), p.color(QPalette::Highlight), 4.5 }
          << Pair { "button", p.color(QPalette::ButtonText), p.color(QPalette::Button), 4.5 }
          << Pair { "field", p.color(QPalette::Text), p.color(QPalette::Base), 4.5 }
          << Pair { "placeholder", p.color(QPalette::PlaceholderText), p.color(QPalette::Base), 4.5 }
          << Pair { "window", p.color(QPalette::WindowText), p.color(QPalette::Window), 4.5 };
    return pairs;
}

TEST(ThemeContrast, contrastRatioFollowsTheWcagFormula)
{
    EXPECT_DOUBLE_EQ(Theme::contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(Theme::contrastRatio(Qt::white, Qt::white), 1.0);
    EXPECT_NEAR(Theme::contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);
}

TEST(ThemeContrast, everyTextAndSymbolPairMeetsAaInBothSchemes)
{
    for (const char* appearance : { "Light", "Dark" }) {
        Theme theme(false);
        theme.setAppearance(QString::fromLatin1(appearance));
        for (const Pair& pair : pairsDrawnIn(theme)) {
            EXPECT_GE(Theme::contrastRatio(pair.foreground, pair.background), pair.minimum)
                << appearance << " " << pair.what << ": " << pair.foreground.name().toStdString() << " on "
                << pair.background.name().toStdString();
        }
    }
}

TEST(ThemeContrast, readableKeepsAColourThatAlreadyReadsAndOnlyDeepensOneThatDoesNot)
{
    Theme theme(false);
    const QColor white(Qt::white);
    EXPECT_EQ(theme.readable(QColor("#1d1d1f"), white), QColor("#1d1d1f"));
    const QColor yellow = theme.named(NamedColor::Yellow);
    const QColor ink = theme.readable(yellow, white);
    EXPECT_LT(ink.lightnessF(), yellow.lightnessF());
    EXPECT_NEAR(ink.hueF(), yellow.hueF(), 0.02);
    theme.setAppearance(QStringLiteral("Dark"));
    const QColor blue = theme.readable(QColor("#0a3cff"), theme.controlBackground());
    EXPECT_GT(blue.lightnessF(), QColor("#0a3cff").lightnessF());
}

} // namespace
} // namespace pagelark::test
