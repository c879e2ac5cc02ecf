/*
 * Tests parseHelpMarkup, which turns the guide's Markdown-like text into help topics for one
 * platform, and checks the shipped guide from helpTopicsMarkup against buildHelpTopics. A small
 * guide uses every block kind and is parsed on both platforms with a two-entry shortcut table that
 * <kbd> keys are checked against. The expected topics differ only in the data folder, which
 * platform block is kept, and how shortcuts are written. A long list of faulty guides checks that
 * each mistake is reported with the line it was found on and a message, and that no topics are
 * returned then.
 */
#include "help/help_markup.h"
#include "help/help_topics.h"

#include <gtest/gtest.h>

using namespace pagelark;

namespace {

// Each platform is a flag read as macOS and the folder that {data-folder} expands to.
const HelpPlatform linux { false, QStringLiteral("~/.local/share/Pagelark") };
const HelpPlatform mac { true, QStringLiteral("/Users/ann/Library/Application Support/Pagelark") };
// The shortcut table the small guides below are checked against.
const QList<ShortcutEntry> table {
    { QStringLiteral("refresh"), { QStringLiteral("Ctrl+R") }, QStringLiteral("Refresh") },
    { QStringLiteral("choose"), { QStringLiteral("Ctrl+Shift+,"), QStringLiteral("Ctrl+Alt+,") },
        QStringLiteral("Choose") },
};

// Renders a parse error as "line N: message" for failure output, or "no error" when the parse
// succeeded.
QString errorText(const HelpMarkup& markup)
{
    return markup.error ? QStringLiteral("line %1: %2").arg(markup.error->line).arg(markup.error->message)
                        : QStringLiteral("no error");
}

} // namespace

// On each platform the shipped guide must parse cleanly and give exactly what buildHelpTopics
// gives: eleven topics.
TEST(HelpMarkup, theShippedGuideParsesOnEveryPlatform)
{
    const QString guide = helpTopicsMarkup();
    ASSERT_FALSE(guide.isEmpty());
    for (const HelpPlatform& platform : { linux, mac }) {
        const HelpMarkup markup = parseHelpMarkup(guide, platform);
        EXPECT_FALSE(markup.error) << qPrintable(errorText(markup));
        EXPECT_EQ(markup.topics, buildHelpTopics(platform));
        EXPECT_EQ(markup.topics.size(), 11);
    }
}

// The guide shows what the parser tolerates: comments over several lines and between topics,
// header lines in any order, a trailing CR and trailing spaces, item numbers that skip (10.),
// indented continuation lines, an escaped bar and alignment colons in a table, and a callout line
// with no space after >.
TEST(HelpMarkup, readsEveryBlockKindWordedForThePlatform)
{
    const QString guide = QStringLiteral("<!-- A comment,\n"
                                         "     over two lines. -->\n"
                                         "# First <kbd>Ctrl+R</kbd>\n"
                                         "id: first-topic\n"
                                         "icon: an.icon\n"
                                         "summary: One line.\n"
                                         "\n"
                                         "A paragraph over\n"
                                         "two lines, kept in {data-folder}.   \r\n"
                                         "\n"
                                         "## A heading\n"
                                         "\n"
                                         "- One\n"
                                         "  more.\n"
                                         "- Two\n"
                                         "\n"
                                         "1. Step\n"
                                         "10. Next, <kbd>Shift+Ctrl+,</kbd>\n"
                                         "    and on.\n"
                                         "\n"
                                         "| Symbol | Name | Detail |\n"
                                         "|---|:---:|---|\n"
                                         "| folder | Open \\| Close | Opens it. |\n"
                                         "\n"
                                         "::: macos\n"
                                         "> [!TIP]\n"
                                         "> Mac only.\n"
                                         ":::\n"
                                         "::: other\n"
                                         "> [!WARNING]\n"
                                         ">Elsewhere\n"
                                         "> only.\n"
                                         ":::\n"
                                         "<!-- between topics -->\n"
                                         "# Keys\n"
                                         "summary: The keys.\n"
                                         "icon: keyboard\n"
                                         "id: keys\n"
                                         "\n"
                                         "{shortcut-table}\n"
                                         "\n"
                                         "> [!NOTE]\n"
                                         "> { not a placeholder } and <b> left alone.\n");

    // `chosen` is how the step's "Shift+Ctrl+," reads: off macOS as written, on macOS as the table's.
    const auto expected = [](const HelpPlatform& platform, const QString& refresh, const QString& choose,
                              const QString& chosen) {
        // Paragraph and item lines are joined with single spaces, and the escaped \| becomes a
        // plain bar. Only the block for this platform survives, as a single callout. The shortcut
        // block shows one entry per table row, with the first of that row's keys: Choose shows
        // only its Ctrl+Shift+, form.
        return QList<HelpTopic> {
            { QStringLiteral("first-topic"), QStringLiteral("First ") + refresh, QStringLiteral("an.icon"),
                QStringLiteral("One line."),
                {
                    HelpBlock::paragraph(
                        QStringLiteral("A paragraph over two lines, kept in ") + platform.dataFolder + u'.'),
                    HelpBlock::heading(QStringLiteral("A heading")),
                    HelpBlock::bullets({ QStringLiteral("One more."), QStringLiteral("Two") }),
                    HelpBlock::steps(
                        { QStringLiteral("Step"), QStringLiteral("Next, ") + chosen + QStringLiteral(" and on.") }),
                    HelpBlock::controls(
                        { { QStringLiteral("folder"), QStringLiteral("Open | Close"), QStringLiteral("Opens it.") } }),
                    platform.macOS ? HelpBlock::callout(HelpCalloutKind::tip, QStringLiteral("Mac only."))
                                   : HelpBlock::callout(HelpCalloutKind::warning, QStringLiteral("Elsewhere only.")),
                } },
            { QStringLiteral("keys"), QStringLiteral("Keys"), QStringLiteral("keyboard"), QStringLiteral("The keys."),
                {
                    HelpBlock::shortcuts(
                        { { refresh, QStringLiteral("Refresh") }, { choose, QStringLiteral("Choose") } }),
                    HelpBlock::callout(
                        HelpCalloutKind::note, QStringLiteral("{ not a placeholder } and <b> left alone.")),
                } },
        };
    };

    // Off macOS the step's keys are kept as written, Shift+Ctrl+, and not the table's
    // Ctrl+Shift+,; the parse still succeeds, so the lookup does not depend on the order of the
    // modifiers.
    const HelpMarkup off = parseHelpMarkup(guide, linux, table);
    ASSERT_FALSE(off.error) << qPrintable(errorText(off));
    EXPECT_EQ(off.topics,
        expected(linux, QStringLiteral("Ctrl+R"), QStringLiteral("Ctrl+Shift+,"), QStringLiteral("Shift+Ctrl+,")));

    // On macOS the title's Ctrl+R and the step's Shift+Ctrl+, are both rewritten in symbols with
    // the modifiers in one fixed order, so the step reads the same as the table's entry, ⇧⌘,.
    const HelpMarkup onMac = parseHelpMarkup(guide, mac, table);
    ASSERT_FALSE(onMac.error) << qPrintable(errorText(onMac));
    EXPECT_EQ(onMac.topics, expected(mac, QStringLiteral("⌘R"), QStringLiteral("⇧⌘,"), QStringLiteral("⇧⌘,")));
}

// Each faulty guide must fail on both platforms with no topics, the line given, and a message
// containing the fragment given.
TEST(HelpMarkup, aMistakeIsReportedWithItsLineAndNoTopics)
{
    const QString head = QStringLiteral("# Topic\nid: topic\nicon: doc\nsummary: Sum.\n\n");
    struct Case {
        QString markup;
        int line;
        const char* message;
    };
    const Case cases[] = {
        { QString(), 1, "There is no topic" },
        { QStringLiteral("Hello.\n\n") + head + QStringLiteral("Text.\n"), 1, "Text before the first topic" },
        { QStringLiteral("<!-- open\n# Topic\n"), 1, "not closed with -->" },
        { QStringLiteral("<!-- x --> y\n") + head + QStringLiteral("Text.\n"), 1, "Nothing may follow -->" },
        // The lines below a title.
        { QStringLiteral("# Topic\nid: topic\nicon: doc\n\nText.\n"), 1, "needs id:, icon: and summary:" },
        { QStringLiteral("# Topic\nid: topic\nicon: doc\nsummary: S.\nauthor: me\n\nText.\n"), 5,
            "come its id:, icon: and summary:" },
        { QStringLiteral("# Topic\nid: topic\nid: again\n"), 3, "a second id: line" },
        { QStringLiteral("# Topic\nid: Big Topic\n"), 2, "lower-case letters" },
        { QStringLiteral("# Topic\nid: topic\nicon: Doc Icon\n"), 3, "An icon is a symbol name" },
        { QStringLiteral("#\nid: topic\n"), 1, "needs a title" },
        { head + QStringLiteral("Text.\n\n") + head + QStringLiteral("Text.\n"), 9, "already has the id topic" },
        { head + head + QStringLiteral("Text.\n"), 1, "has nothing to show" },
        // Blocks.
        { head + QStringLiteral("### Deeper\n"), 6, "no deeper level" },
        { head + QStringLiteral("##\n"), 6, "A heading needs text" },
        { head + QStringLiteral("  Indented.\n"), 6, "there is none above" },
        { head + QStringLiteral("Text.\n- Item\n"), 7, "Leave a blank line after the paragraph" },
        { head + QStringLiteral("## Heading\nText.\n"), 7, "Leave a blank line after the heading" },
        { head + QStringLiteral("- One\n-\n"), 7, "list item is empty" },
        { head + QStringLiteral("1. One\n- Two\n"), 7, "Leave a blank line after the list" },
        { head + QStringLiteral("> [!IMPORTANT]\n> Text.\n"), 6, "A callout starts with" },
        { head + QStringLiteral("> [!TIP]\n\nText.\n"), 6, "has no text" },
        { head + QStringLiteral("> [!TIP]\n> One.\n>\n> Two.\n"), 8, "one paragraph" },
        { head + QStringLiteral("> [!NOTE]\n> Text.\nMore.\n"), 8, "Leave a blank line after the callout" },
        // Tables.
        { head + QStringLiteral("| Icon | Name | Detail |\n|---|---|---|\n"), 6, "A table starts with" },
        { head + QStringLiteral("| Symbol | Name | Detail |\n| doc | Name | Detail |\n"), 7, "such as |---|---|" },
        { head + QStringLiteral("| Symbol | Name | Detail |\n|---|---|\n"), 7, "one --- per column" },
        { head + QStringLiteral("| Symbol | Name | Detail |\n|---|---|---|\n"), 6, "no rows" },
        { head + QStringLiteral("| Symbol | Name | Detail |\n|---|---|---|\n| doc | Name |\n"), 8,
            "has 2 cells; the table has 3" },
        { head + QStringLiteral("| Symbol | Name | Detail |\n|---|---|---|\n| doc | Name | Detail\n"), 8,
            "ends with a |" },
        { head + QStringLiteral("| Symbol | Name | Detail |\n|---|---|---|\n| doc |  | Detail |\n"), 8,
            "cell of this row is empty" },
        { head + QStringLiteral("| Symbol | Name | Detail |\n|---|---|---|\n| A Doc | Name | Detail |\n"), 8,
            "not a symbol name" },
        // Shortcuts are listed from the table only, never written out by hand.
        { head + QStringLiteral("| Keys | Action |\n|---|---|\n| Ctrl+R | Refresh |\n"), 6,
            "listed by a line of {shortcut-table}" },
        { head + QStringLiteral("{shortcut-table}\nText.\n"), 7, "Leave a blank line after the shortcut table" },
        // Text within blocks.
        { head + QStringLiteral("Press <kbd>Ctrl+T</kbd>.\n"), 6, "<kbd>Ctrl+T</kbd> is not in the shortcut table" },
        { head + QStringLiteral("Press <kbd>Ctrl+R.\n"), 6, "<kbd> without </kbd>" },
        { head + QStringLiteral("Press Ctrl+R</kbd>.\n"), 6, "</kbd> without <kbd>" },
        { head + QStringLiteral("Press <kbd>Ctrl</kbd>.\n"), 6, "not a key combination" },
        { head + QStringLiteral("Kept in {home-folder}.\n"), 6, "{home-folder} is not a placeholder" },
        // Platform blocks; the other platform's are checked too.
        { head + QStringLiteral("Text.\n\n::: macos\nPress <kbd>Ctrl+T</kbd>.\n:::\n"), 9,
            "not in the shortcut table" },
        { head + QStringLiteral("::: other\nText.\n"), 6, "not closed with a line of :::" },
        { head + QStringLiteral("::: windows\nText.\n:::\n"), 6, "either macos or other, not “windows”" },
        { head + QStringLiteral("::: macos\n::: other\n"), 7, "do not nest; the one opened on line 6" },
        { head + QStringLiteral("Text.\n\n:::\n"), 8, "closes no block" },
        { QStringLiteral("::: macos\n") + head, 1, "belongs inside a topic" },
        { head + QStringLiteral("::: macos\n") + head, 7, "cannot start inside the ::: block opened on line 6" },
    };
    // Errors must not depend on the platform: each case must give the same line and message under
    // both.
    for (const Case& c : cases) {
        for (const HelpPlatform& platform : { linux, mac }) {
            const HelpMarkup markup = parseHelpMarkup(c.markup, platform, table);
            // ASSERT rather than EXPECT stops the case before error is dereferenced below when a
            // guide parses cleanly.
            ASSERT_TRUE(markup.error) << qPrintable(c.markup);
            EXPECT_TRUE(markup.topics.isEmpty());
            EXPECT_EQ(markup.error->line, c.line) << qPrintable(c.markup) << qPrintable(errorText(markup));
            // Only a fragment is matched, so the wording around it can change without breaking the
            // case.
            EXPECT_TRUE(markup.error->message.contains(QString::fromUtf8(c.message)))
                << qPrintable(c.markup) << qPrintable(errorText(markup));
        }
    }

    // A topic whose only blocks belong to the other platform has nothing to show on this one.
    const QString macOnly = head + QStringLiteral("::: macos\nText.\n:::\n");
    // On macOS the macos block is kept, so the topic has something to show.
    EXPECT_FALSE(parseHelpMarkup(macOnly, mac).error);
    const HelpMarkup off = parseHelpMarkup(macOnly, linux);
    ASSERT_TRUE(off.error);
    // The error points at the topic's title line, not at the platform block.
    EXPECT_EQ(off.error->line, 1);
    EXPECT_EQ(off.error->message, QStringLiteral("The topic “Topic” has nothing to show on other platforms."));
}
