/*
 * Checks HelpViewModel, the model behind the help window. It covers which topics are listed for a
 * query, which topic is shown, when the change signals fire, and how help blocks and topics become
 * the QVariantMaps the views render. Each test builds its own model, either from the built-in
 * guide or from an explicit topic list. It then drives the model only through windowShown,
 * setSelection and setQuery, and reads back the listed and shown topics.
 */
#include "help/help_view_model.h"
#include "help/shortcut_table.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pagelark;

namespace {

// Collects the "id" entry of each listed topic map, in list order, so a whole listing can be
// compared as one QStringList. A map without an "id" key contributes an empty string.
QStringList listedIds(const HelpViewModel& model)
{
    QStringList ids;
    for (const QVariant& topic : model.listedTopics())
        ids << topic.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

} // namespace

TEST(HelpViewModel, showsTheFirstTopicUntilOneIsSelected)
{
    // The default model is built from the full guide; this test pins the listing at 11 topics when
    // there is no query.
    HelpViewModel model;
    EXPECT_EQ(listedIds(model).size(), 11);
    // With no selection yet, the shown topic falls back to the first listed one.
    EXPECT_EQ(model.shownTopicId(), QStringLiteral("getting-started"));

    // The spy counts selectionChanged from here on. Over the next three calls it must reach
    // exactly 2, so showing the window a second time with a selection already made may not add a
    // third.
    QSignalSpy selection(&model, &HelpViewModel::selectionChanged);
    model.windowShown();
    EXPECT_EQ(model.selection(), QStringLiteral("getting-started"));
    model.setSelection(QStringLiteral("backups"));
    model.windowShown(); // a selection survives the window being shown again
    EXPECT_EQ(model.selection(), QStringLiteral("backups"));
    EXPECT_EQ(selection.count(), 2);
    // shownTopic is the topic converted to a map, and the view reads the display title from its
    // "title" key.
    EXPECT_EQ(model.shownTopic().value(QStringLiteral("title")).toString(), QStringLiteral("Backups"));

    // An id that names no topic does not leave the pane empty: the shown id falls back to the
    // first topic.
    model.setSelection(QStringLiteral("no-such-topic"));
    EXPECT_EQ(model.shownTopicId(), QStringLiteral("getting-started"));
}

TEST(HelpViewModel, aQueryHidingTheSelectionShowsTheFirstListedUntilCleared)
{
    HelpViewModel model;
    // The selection is made before the spies exist, so their counts cover only the query changes
    // below.
    model.setSelection(QStringLiteral("backups"));
    QSignalSpy shown(&model, &HelpViewModel::shownTopicChanged);
    QSignalSpy listed(&model, &HelpViewModel::listedTopicsChanged);

    // Matching ignores the surrounding spaces and the case, so "  Sort " lists library and
    // reading. The hidden selection backups is kept, but the first listed topic is shown instead.
    model.setQuery(QStringLiteral("  Sort "));
    EXPECT_EQ(listedIds(model), (QStringList { QStringLiteral("library"), QStringLiteral("reading") }));
    EXPECT_EQ(model.shownTopicId(), QStringLiteral("library"));
    EXPECT_EQ(model.selection(), QStringLiteral("backups"));

    model.setQuery(QStringLiteral("sort")); // same list, same topic: nothing to redraw
    // One emission each, both from the first query.
    EXPECT_EQ(listed.count(), 1);
    EXPECT_EQ(shown.count(), 1);

    // An empty query lists every topic again and brings back the kept selection, which costs one
    // more emission of each signal.
    model.setQuery(QString());
    EXPECT_EQ(model.shownTopicId(), QStringLiteral("backups"));
    EXPECT_EQ(listed.count(), 2);
    EXPECT_EQ(shown.count(), 2);
}

TEST(HelpViewModel, nothingListedQuotesTheQueryAsTyped)
{
    HelpViewModel model;
    // Matching trims the spaces, but the message below quotes the query exactly as typed, spaces
    // included, inside curly quotes.
    model.setQuery(QStringLiteral(" Zebra  "));
    EXPECT_FALSE(model.hasListedTopics());
    // With nothing listed, the shown topic is an empty map and its id an empty string, rather than
    // the first topic of the guide.
    EXPECT_TRUE(model.shownTopic().isEmpty());
    EXPECT_EQ(model.shownTopicId(), QString());
    EXPECT_EQ(model.noTopicsText(), QStringLiteral("No topics match"));
    EXPECT_EQ(model.nothingFoundTitle(), QStringLiteral("Nothing found"));
    EXPECT_EQ(model.nothingFoundSymbol(), QStringLiteral("questionmark.circle"));
    EXPECT_EQ(model.nothingFoundMessage(), QStringLiteral("No help topic mentions “ Zebra  ”."));
}

TEST(HelpViewModel, withoutTopicsShowsTheEmptyState)
{
    // What the window gets should the guide ever fail to parse.
    HelpViewModel model(QList<HelpTopic> {});
    // Every call that would pick or restore a selection runs against the empty list, and the
    // selection must stay empty after all of them.
    model.windowShown();
    model.setQuery(QStringLiteral("sort"));
    model.setQuery(QString());
    EXPECT_EQ(model.selection(), QString());
    EXPECT_FALSE(model.hasListedTopics());
    EXPECT_TRUE(model.listedTopics().isEmpty());
    EXPECT_TRUE(model.shownTopic().isEmpty());
}

TEST(HelpViewModel, blocksBecomeMapsTheViewsRender)
{
    // blockMap is static. It gives every block a "kind" entry plus that kind's fields; a callout
    // also carries its kind's symbol, label and colour, shown here for warning.
    const QVariantMap callout
        = HelpViewModel::blockMap(HelpBlock::callout(HelpCalloutKind::warning, QStringLiteral("Mind the gap.")));
    EXPECT_EQ(callout,
        (QVariantMap { { QStringLiteral("kind"), QStringLiteral("callout") },
            { QStringLiteral("text"), QStringLiteral("Mind the gap.") },
            { QStringLiteral("calloutKind"), QStringLiteral("warning") },
            { QStringLiteral("symbol"), QStringLiteral("exclamationmark.triangle") },
            { QStringLiteral("label"), QStringLiteral("Careful") },
            { QStringLiteral("color"), QStringLiteral("orange") } }));

    // A controls block becomes a list under "controls" with one map per control, holding its
    // symbol, name and detail.
    const QVariantMap controls = HelpViewModel::blockMap(
        HelpBlock::controls({ { QStringLiteral("folder"), QStringLiteral("Open"), QStringLiteral("Opens it.") } }));
    EXPECT_EQ(controls.value(QStringLiteral("kind")).toString(), QStringLiteral("controls"));
    EXPECT_EQ(controls.value(QStringLiteral("controls")).toList().first().toMap(),
        (QVariantMap { { QStringLiteral("symbol"), QStringLiteral("folder") },
            { QStringLiteral("name"), QStringLiteral("Open") },
            { QStringLiteral("detail"), QStringLiteral("Opens it.") } }));

    // A steps block keeps its items in order under "items".
    const QVariantMap steps
        = HelpViewModel::blockMap(HelpBlock::steps({ QStringLiteral("One"), QStringLiteral("Two") }));
    EXPECT_EQ(steps.value(QStringLiteral("items")).toStringList(),
        (QStringList { QStringLiteral("One"), QStringLiteral("Two") }));

    // The guide's last topic opens with the shortcuts block. topicMap converts the topic's blocks
    // as well, and the shortcut list must hold one entry per row of shortcutTable.
    const QVariantMap topic = HelpViewModel::topicMap(helpTopics().last());
    const QVariantMap table = topic.value(QStringLiteral("blocks")).toList().first().toMap();
    EXPECT_EQ(table.value(QStringLiteral("kind")).toString(), QStringLiteral("shortcuts"));
    EXPECT_EQ(table.value(QStringLiteral("shortcuts")).toList().size(), shortcutTable().size());
}
