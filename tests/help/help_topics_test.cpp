/*
 * Pins down the help content that buildHelpTopics produces for each platform, and the search over
 * it. Small helpers reduce a topic to forms that compare easily: a one-letter-per-block shape
 * string, its controls, its headings and all its visible text. The tests check the eleven topics
 * in order, the names of controls and headings, wording that must change between macOS and other
 * platforms, shortcut notation, the shared list from helpTopics, the callout symbols and labels,
 * and searchHelp, which keeps the topics whose lower-cased text contains every space-separated
 * term.
 */
#include "help/help_search.h"
#include "help/help_topics.h"

#include <gtest/gtest.h>

using namespace pagelark;

namespace {

const HelpPlatform linux { false, QStringLiteral("~/.local/share/Pagelark") };
const HelpPlatform mac { true, QStringLiteral("/Users/ann/Library/Application Support/Pagelark") };

// One letter per block: H heading, P paragraph, B bullets, S steps, T controls, K shortcuts,
// and the callout's kind (t tip, n note, w warning).
QString shape(const HelpTopic& topic)
{
    QString letters;
    for (const HelpBlock& block : topic.blocks) {
        // With no default case, a block kind left out here adds no letter, and the shape comes out
        // one letter short.
        switch (block.kind()) {
        case HelpBlock::Kind::heading:
            letters += u'H';
            break;
        case HelpBlock::Kind::paragraph:
            letters += u'P';
            break;
        case HelpBlock::Kind::bullets:
            letters += u'B';
            break;
        case HelpBlock::Kind::steps:
            letters += u'S';
            break;
        case HelpBlock::Kind::controls:
            letters += u'T';
            break;
        case HelpBlock::Kind::shortcuts:
            letters += u'K';
            break;
        case HelpBlock::Kind::callout: {
            // Callouts are the only kind whose letter depends on their contents, read from the
            // variant; std::get throws if the value holds another type.
            const auto kind = std::get<HelpBlock::Callout>(block.value).kind;
            // Any kind other than tip or note is written as w.
            letters += kind == HelpCalloutKind::tip ? u't' : kind == HelpCalloutKind::note ? u'n' : u'w';
            break;
        }
        }
    }
    return letters;
}

// Joins the rows of every controls block in block order; a topic without one gives an empty list.
QList<HelpControl> controlsOf(const HelpTopic& topic)
{
    QList<HelpControl> all;
    for (const HelpBlock& block : topic.blocks)
        if (const auto* controls = std::get_if<HelpBlock::Controls>(&block.value))
            all << controls->controls;
    return all;
}

// Collects the text of each heading block in order, skipping the topic's own title.
QStringList headingsOf(const HelpTopic& topic)
{
    QStringList all;
    for (const HelpBlock& block : topic.blocks)
        if (const auto* heading = std::get_if<HelpBlock::Heading>(&block.value))
            all << heading->text;
    return all;
}

// Every visible text of every topic, unlowered.
QString allText(const QList<HelpTopic>& topics)
{
    QString text;
    for (const HelpTopic& topic : topics) {
        text += topic.title + u' ' + topic.summary;
        for (const HelpBlock& block : topic.blocks) {
            // The visitor picks by block type: single-text blocks add their text, lists add their
            // items, controls add name and detail but not their symbol, and every other type is
            // read as shortcuts, adding keys and action. A callout adds its text but not its
            // label.
            std::visit(
                [&](const auto& b) {
                    using T = std::decay_t<decltype(b)>;
                    if constexpr (
                        std::is_same_v<T,
                            HelpBlock::
                                Heading> || std::is_same_v<T, HelpBlock::Paragraph> || std::is_same_v<T, HelpBlock::Callout>)
                        text += u' ' + b.text;
                    else if constexpr (std::is_same_v<T, HelpBlock::Bullets> || std::is_same_v<T, HelpBlock::Steps>)
                        text += u' ' + b.items.join(u' ');
                    else if constexpr (std::is_same_v<T, HelpBlock::Controls>)
                        for (const HelpControl& c : b.controls)
                            text += u' ' + c.name + u' ' + c.detail;
                    else
                        for (const HelpShortcut& s : b.shortcuts)
                            text += u' ' + s.keys + u' ' + s.action;
                },
                block.value);
        }
    }
    return text;
}

} // namespace

TEST(HelpTopics, elevenTopicsInOrderWithTheirBlocks)
{
    struct Expected {
        const char* id;
        const char* title;
        const char* icon;
        const char* summary;
        const char* shape;
    };
    // Shape letters follow shape(); for example, the last topic is one shortcut table followed by
    // a tip: Kt.
    const Expected expected[] = {
        { "getting-started", "Getting Started", "sparkles", "What Pagelark does and what it needs on first launch.",
            "PHPSPnHPHPt" },
        { "library", "The Library", "books.vertical",
            "Finding a book in the sidebar, and what the toolbar controls do.", "PHPTtHPTHPHPP" },
        { "reading", "Reading Highlights", "highlighter",
            "The book header, the filter bar, and how to read an annotation card.", "PHPPTHPTPHPTPt" },
        { "copying", "Copying Highlights", "doc.on.doc",
            "Copying a highlight, and tracking which ones you have already used.", "PHPHPPHPPw" },
        { "exporting", "Exporting", "square.and.arrow.up",
            "Saving highlights as Markdown, plain text, CSV, JSON or HTML, and keeping a notes folder.",
            "PBHTPHStHPPnHPP" },
        { "book-info", "Book Information", "info.circle",
            "Where publication details come from, and how to look them up in bulk.", "PHPSPHPPn" },
        { "backups", "Backups", "externaldrive.badge.timemachine",
            "How highlights survive a book being deleted from Apple Books.", "PHPPHPnHPTt" },
        { "statistics", "Statistics", "chart.bar.xaxis", "Library-wide totals and breakdowns.", "PBP" },
        { "settings", "Settings", "gearshape", "Appearance, type sizes, dates, and database tools.", "PHBHPT" },
        { "troubleshooting", "Troubleshooting", "wrench.and.screwdriver",
            "What to do when books, highlights, or colours are not what you expect.", "HPHPHPHPHPHP" },
        { "shortcuts", "Keyboard Shortcuts", "keyboard", "Every shortcut in the app.", "Kt" },
    };
    // Both platforms must give the same topics and block layout; only wording inside blocks may
    // differ.
    for (const HelpPlatform& platform : { linux, mac }) {
        const QList<HelpTopic> topics = buildHelpTopics(platform);
        // ASSERT on the count so the loop below never indexes past the end of expected.
        ASSERT_EQ(topics.size(), std::size(expected));
        for (qsizetype i = 0; i < topics.size(); ++i) {
            const HelpTopic& topic = topics[i];
            const Expected& e = expected[i];
            EXPECT_EQ(topic.id, QString::fromUtf8(e.id));
            EXPECT_EQ(topic.title, QString::fromUtf8(e.title));
            EXPECT_EQ(topic.icon, QString::fromUtf8(e.icon));
            EXPECT_EQ(topic.summary, QString::fromUtf8(e.summary));
            // The id is printed with a failing shape so the report names its topic.
            EXPECT_EQ(shape(topic), QString::fromUtf8(e.shape)) << e.id;
        }
    }
}

TEST(HelpTopics, namedControlsAndHeadingsAreTheOnesTheWindowsUse)
{
    const QList<HelpTopic> topics = buildHelpTopics(linux);
    // names(i) lists topic i's controls as symbol=name, counting from 0 in topic order: 1 library,
    // 2 reading, 4 exporting, 6 backups, 8 settings.
    const auto names = [&](int topic) {
        QStringList all;
        for (const HelpControl& control : controlsOf(topics[topic]))
            all << control.symbol + u'=' + control.name;
        return all.join(u", ");
    };
    EXPECT_EQ(names(1),
        QStringLiteral("magnifyingglass=Search, tag=Genre, arrow.up.arrow.down=Sort, book=Source, "
                       "chart.bar.xaxis=Statistics, square.and.arrow.up=Export Books, arrow.clockwise=Refresh"));
    EXPECT_EQ(names(2),
        QStringLiteral("arrow.clockwise=Refresh, info.circle=Book Info, square.and.arrow.up=Export, "
                       "magnifyingglass=Search, line.3.horizontal.decrease=Type, calendar=Date, "
                       "arrow.up.arrow.down=Sort, checkmark.circle=Select, ellipsis.circle=View Options, "
                       "circle=Selection circle, number=Position, highlighter=Type chip, circle.fill=Freshness dot"));
    EXPECT_EQ(names(4),
        QStringLiteral("doc.richtext=Markdown, doc.text=Plain Text, tablecells=CSV, curlybraces=JSON, "
                       "chevron.left.forwardslash.chevron.right=HTML"));
    // Built for the non-macOS platform, so the backup folder control reads Show in File Manager.
    EXPECT_EQ(names(6), QStringLiteral("folder=Show in File Manager, square.and.arrow.up=Save Backup As…"));
    EXPECT_EQ(names(8),
        QStringLiteral("eye.slash=Hide Books with Missing Data, arrow.clockwise.circle=Reload & Include Orphaned "
                       "Annotations, paintbrush.pointed=Re-apply Highlight Colors, "
                       "chevron.left.forwardslash.chevron.right=Run Database Diagnostics, trash=Clear All Copied "
                       "Marks"));
    // The last control of the reading topic is the freshness dot, described by its colours.
    EXPECT_EQ(controlsOf(topics[2]).last().detail,
        QStringLiteral("Red for today, orange for this week, grey for older. The date sits beside it."));
    // Topic 9 is troubleshooting; its headings are listed in order.
    EXPECT_EQ(headingsOf(topics[9]),
        (QStringList { QStringLiteral("“Books database not found”"),
            QStringLiteral("A book is missing from the library"), QStringLiteral("Books called [Missing Book Data]"),
            QStringLiteral("The list is shorter than it should be"), QStringLiteral("Highlight colours look wrong"),
            QStringLiteral("Running diagnostics") }));
    // No block in any topic may be an empty paragraph.
    for (const HelpTopic& topic : topics)
        for (const HelpBlock& block : topic.blocks)
            EXPECT_NE(block, HelpBlock::paragraph(QString())) << topic.id.toStdString();
}

TEST(HelpTopics, macOnlyWordsAdaptToThePlatform)
{
    const QList<HelpTopic> off = buildHelpTopics(linux);
    const QString offText = allText(off);
    // None of these macOS words or symbols may appear anywhere in the other platform's text,
    // shortcuts included.
    for (const char* macWord : { "⌘", "⇧", "Finder", "Application Support", "macOS", "Pagelark menu" })
        EXPECT_FALSE(offText.contains(QString::fromUtf8(macWord))) << macWord;
    // The backup sentence carries the platform's data folder.
    EXPECT_TRUE(offText.contains(QStringLiteral("PagelarkBackup.json, in the folder ~/.local/share/Pagelark.")));
    EXPECT_TRUE(offText.contains(QStringLiteral("Show in File Manager")));
    // Off macOS the settings shortcut is written Ctrl+, rather than ⌘,.
    EXPECT_TRUE(offText.contains(QStringLiteral("Open Settings with Ctrl+,")));

    const QString macText = allText(buildHelpTopics(mac));
    EXPECT_TRUE(macText.contains(QStringLiteral("Reveal in Finder")));
    // On macOS, sentences name the app menu and use ⌘ symbols, including the one for the refresh
    // shortcut.
    EXPECT_TRUE(macText.contains(QStringLiteral("Open Settings with ⌘, from the Pagelark menu. It has two tabs.")));
    EXPECT_TRUE(macText.contains(QStringLiteral("Pagelark folder inside Application Support")));
    EXPECT_TRUE(macText.contains(QStringLiteral("Re-reads this one book from Apple Books (⌘R).")));
}

TEST(HelpTopics, shortcutsUseThePlatformNotation)
{
    // The shortcut table is the first block of the last topic.
    const auto keys = [](const HelpPlatform& platform) {
        const QList<HelpTopic> topics = buildHelpTopics(platform);
        const HelpBlock& table = topics.last().blocks.first();
        QStringList all;
        for (const HelpShortcut& shortcut : std::get<HelpBlock::Shortcuts>(table.value).shortcuts)
            all << shortcut.keys;
        return all;
    };
    EXPECT_EQ(keys(linux),
        (QStringList { QStringLiteral("Ctrl+R"), QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+Shift+F"),
            QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+Shift+,"), QStringLiteral("Ctrl+?"),
            QStringLiteral("Ctrl+W"), QStringLiteral("Ctrl+Q") }));
    // The same eight shortcuts in the same order, written in macOS symbols.
    EXPECT_EQ(keys(mac),
        (QStringList { QStringLiteral("⌘R"), QStringLiteral("⌘F"), QStringLiteral("⇧⌘F"), QStringLiteral("⌘,"),
            QStringLiteral("⇧⌘,"), QStringLiteral("⌘?"), QStringLiteral("⌘W"), QStringLiteral("⌘Q") }));
    // Each table row pairs its keys with the action's full text.
    EXPECT_EQ(std::get<HelpBlock::Shortcuts>(buildHelpTopics(mac).last().blocks.first().value).shortcuts.first(),
        (HelpShortcut {
            QStringLiteral("⌘R"), QStringLiteral("Refresh the annotations for the book you are reading") }));

    // Modifiers in Qt's macOS order whatever the order they are written in; a "+" key survives.
    EXPECT_EQ(shortcutText(QStringLiteral("Shift+Alt+Meta+Ctrl+K"), true), QStringLiteral("⌃⌥⇧⌘K"));
    // After the separator, the second + is the key itself; off macOS the text is returned
    // unchanged.
    EXPECT_EQ(shortcutText(QStringLiteral("Ctrl++"), true), QStringLiteral("⌘+"));
    EXPECT_EQ(shortcutText(QStringLiteral("Ctrl++"), false), QStringLiteral("Ctrl++"));
}

TEST(HelpTopics, builtOnceAndShared)
{
    // helpTopics hands out one list that is built once: the same object on every call, equal to a
    // fresh build for the running platform.
    const QList<HelpTopic>& first = helpTopics();
    EXPECT_EQ(&first, &helpTopics());
    EXPECT_EQ(first, buildHelpTopics(HelpPlatform::current()));
}

TEST(HelpCallouts, kindsHaveTheirSymbolsAndLabels)
{
    EXPECT_EQ(symbolName(HelpCalloutKind::tip), QStringLiteral("lightbulb"));
    EXPECT_EQ(symbolName(HelpCalloutKind::note), QStringLiteral("info.circle"));
    EXPECT_EQ(symbolName(HelpCalloutKind::warning), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(label(HelpCalloutKind::tip), QStringLiteral("Tip"));
    EXPECT_EQ(label(HelpCalloutKind::note), QStringLiteral("Note"));
    // The warning kind is labelled Careful, which the search cases below depend on.
    EXPECT_EQ(label(HelpCalloutKind::warning), QStringLiteral("Careful"));
}

TEST(HelpSearch, listsTheTopicsContainingEveryTerm)
{
    const QList<HelpTopic> topics = buildHelpTopics(linux);
    const auto ids = [&](const QString& query) {
        QStringList found;
        for (const HelpTopic& topic : searchHelp(topics, query))
            found << topic.id;
        return found.join(u' ');
    };
    // An empty query lists all eleven topics in their built order; cases whose ids are null expect
    // exactly this.
    const QString all = ids(QString());
    EXPECT_EQ(all,
        QStringLiteral("getting-started library reading copying exporting book-info backups statistics settings "
                       "troubleshooting shortcuts"));

    struct Case {
        const char* query;
        const char* ids;
    };
    const Case cases[] = {
        // Blank queries list everything; padding and case do not matter.
        { "", nullptr },
        { " \t  ", nullptr },
        { "  Careful\t", "copying" },
        { "CAREFUL", "copying" },
        // The warning callout's label is searched, so "careful" finds the one topic with a warning.
        { "careful", "copying" },
        // Two words: both must occur, in any order, separated by any number of spaces.
        { "seal green", "copying" },
        { "green   seal", "copying" },
        { "seal orbital", "" },
        // Plain substrings, also inside longer words.
        { "sort", "library reading" },
        { "re-sort", "reading" },
        { "metadatacache", "book-info" },
        // Shortcut keys and actions are searched.
        { "ctrl+shift+,", "getting-started troubleshooting shortcuts" },
        { "ctrl+w", "shortcuts" },
        { "quit pagelark", "shortcuts" },
        // Control names and details are searched; symbols, ids and icons are not.
        { "freshness", "reading" },
        { "magnifyingglass", "" },
        { "chevron.left", "" },
        { "getting-started", "" },
        { "externaldrive", "" },
        // Only spaces separate terms: a tab inside the query is part of the term.
        { "seal\tgreen", "" },
        { "zebra", "" },
    };
    for (const Case& c : cases) {
        const QString query = QString::fromUtf8(c.query);
        // A null ids field stands for the full list; otherwise the found ids, space-separated,
        // must match exactly.
        EXPECT_EQ(ids(query), c.ids ? QString::fromUtf8(c.ids) : all) << c.query;
    }
}

TEST(HelpSearch, searchesTheJoinedLowerCasedTextOfEachBlockKind)
{
    const HelpTopic topic { QStringLiteral("the-id"), QStringLiteral("Title"), QStringLiteral("an.icon"),
        QStringLiteral("Summary."),
        { HelpBlock::heading(QStringLiteral("Heading")), HelpBlock::paragraph(QStringLiteral("Para")),
            HelpBlock::bullets({ QStringLiteral("B1"), QStringLiteral("B2") }),
            HelpBlock::steps({ QStringLiteral("S1"), QStringLiteral("S2") }),
            HelpBlock::controls({ { QStringLiteral("sym.bol"), QStringLiteral("Name"), QStringLiteral("Detail") } }),
            HelpBlock::shortcuts({ { QStringLiteral("Ctrl+K"), QStringLiteral("Act") } }),
            HelpBlock::callout(HelpCalloutKind::tip, QStringLiteral("Text.")) } };
    // Title, then summary, then each block in order, all lower-cased and joined by single spaces.
    // The callout's label, tip, comes before its text; controls give name and detail; the id, icon
    // and control symbol are left out.
    EXPECT_EQ(searchableText(topic),
        QStringLiteral("title summary. heading para b1 b2 s1 s2 name detail ctrl+k act tip text."));
    EXPECT_EQ(searchHelp({ topic }, QStringLiteral("ctrl+k tip")).size(), 1);
    // The control's symbol is not part of the searchable text, so searching for it finds nothing.
    EXPECT_EQ(searchHelp({ topic }, QStringLiteral("sym.bol")).size(), 0);
}
