/*
 * Tests the help view alone: each test loads HelpView.qml with only the theme exposed and checks
 * the window's size, the topic list, search, selection and how every block of every topic is
 * drawn. The fixture finds items by object name, reads listed rows from the list's content item
 * sorted by y, and drives the search field with real key clicks. Expectations come both from fixed
 * strings and from helpTopics(), so the block counts follow the topic data while the search cases
 * pin particular ids. Screenshots are saved in light and dark appearance by switching the
 * fixture's Theme.
 */
#include "gui_harness.h"
#include "sheet_harness.h"
#include "support/temp_profile.h"

#include "app/help_window_model.h"
#include "help/help_topics.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace pagelark::test {
namespace {

class HelpWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme is the only service handed to QML for this view.
        exposeServices(engine, { &theme });
        // A subclass can override properties() to give the view initial properties.
        window = createView(engine, QStringLiteral("HelpView.qml"), properties());
        ASSERT_NE(window, nullptr);
    }
    // The window is deleted here, before the engine member it was created in is destroyed.
    void TearDown() override { delete window; }

    virtual QVariantMap properties() { return {}; }

    QQuickItem* item(const QString& name) { return findItem(window, name, true); }
    QString text(const QString& name)
    {
        QQuickItem* found = item(name);
        // A missing item reads as "<missing>", so a text comparison fails with a readable value
        // instead of crashing.
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    QString shownTitle() { return text(QStringLiteral("helpTopicTitle")); }

    // The ids of the listed rows, top to bottom.
    QStringList listedIds()
    {
        QQuickItem* list = item(QStringLiteral("helpTopicList"));
        if (!list)
            return {};
        QList<QQuickItem*> rows;
        // Rows are children of the list's content item; only visible ones named helpTopicRow_…
        // count, since delegates may be recycled.
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (row->objectName().startsWith(QStringLiteral("helpTopicRow_")) && row->isVisible())
                rows << row;
        // Sorting by y gives the on-screen order whatever the order of the children.
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList ids;
        for (QQuickItem* row : rows)
            ids << row->objectName().mid(int(qstrlen("helpTopicRow_")));
        return ids;
    }

    // Replaces the search text by typing, as a user would.
    void typeQuery(const QString& query)
    {
        QQuickItem* input = item(QStringLiteral("helpSearchInput"));
        ASSERT_NE(input, nullptr);
        click(input);
        // Ctrl+A then Backspace empties the field first, so each query replaces the last one.
        QTest::keyClick(windowOf(window), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(windowOf(window), Qt::Key_Backspace);
        for (const QChar c : query)
            QTest::keyClick(windowOf(window), c.toLatin1());
        QTest::qWait(30);
        // A failed ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_EQ(input->property("text").toString(), query);
    }

    void selectTopic(const QString& id)
    {
        QQuickItem* row = item(QStringLiteral("helpTopicRow_") + id);
        ASSERT_NE(row, nullptr) << id.toStdString();
        click(row);
    }

    int countVisible(const QString& name, QQuickItem* below = nullptr)
    {
        int count = 0;
        // Recurses from the window's content item, skipping hidden items and all below them; a
        // visible helpBullet inside a hidden section is not counted.
        for (QQuickItem* child : (below ? below : windowOf(window)->contentItem())->childItems()) {
            if (!child->isVisible())
                continue;
            count += child->objectName() == name ? 1 : 0;
            // A match still has its children searched, so nested items of the same name each
            // count.
            count += countVisible(name, child);
        }
        return count;
    }

    TempProfile profile;
    Theme theme { false };
    QQmlApplicationEngine engine;
    QObject* window = nullptr;
};

TEST_F(HelpWindow, opensOnTheFirstTopicWithEveryTopicListed)
{
    auto* help = windowOf(window);
    EXPECT_EQ(help->title(), "Pagelark Help");
    EXPECT_EQ(help->width(), 900);
    EXPECT_EQ(help->height(), 640);
    EXPECT_EQ(help->minimumSize(), QSize(720, 520));
    // Eleven topics are listed with no query; the clearing test expects the same count.
    EXPECT_EQ(listedIds().size(), 11);
    EXPECT_EQ(listedIds().value(0), "getting-started");
    EXPECT_EQ(shownTitle(), "Getting Started");
    EXPECT_EQ(text(QStringLiteral("helpTopicSummary")), "What Pagelark does and what it needs on first launch.");
    EXPECT_EQ(item(QStringLiteral("helpSearch"))->property("prompt").toString(), "Search help");

    // The sidebar must stay between 200 and 300 wide at the default window width of 900.
    const double sidebar = item(QStringLiteral("helpSidebar"))->width();
    EXPECT_GE(sidebar, 200);
    EXPECT_LE(sidebar, 300);
    EXPECT_LE(item(QStringLiteral("helpTopicColumn"))->width(), 660);

    selectTopic(QStringLiteral("statistics"));
    EXPECT_EQ(shownTitle(), "Statistics");
    saveScreenshot(help, QStringLiteral("help-window-light"));
    // Switching the fixture's theme recolours the open view; the wait lets the change draw before
    // the second screenshot.
    theme.setAppearance(QStringLiteral("Dark"));
    QTest::qWait(50);
    saveScreenshot(help, QStringLiteral("help-window-dark"));
}

TEST_F(HelpWindow, searchListsTheTopicsContainingEveryTermTypedInTheField)
{
    const QList<std::pair<QString, QStringList>> cases = {
        // Trimmed and lower-cased before searching.
        { QStringLiteral("  JSON  "),
            { QStringLiteral("exporting"), QStringLiteral("book-info"), QStringLiteral("backups") } },
        { QStringLiteral("json"),
            { QStringLiteral("exporting"), QStringLiteral("book-info"), QStringLiteral("backups") } },
        // Every term must occur, in any order.
        { QStringLiteral("backup json"), { QStringLiteral("backups") } },
        { QStringLiteral("json Backup"), { QStringLiteral("backups") } },
        // Symbols are not searched; callout labels are.
        { QStringLiteral("magnifyingglass"), {} },
        { QStringLiteral("careful"), { QStringLiteral("copying") } },
    };
    // Each query must list exactly the expected ids in list order and, when any match, show the
    // first of them.
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query.toStdString());
        typeQuery(query);
        EXPECT_EQ(listedIds(), expected);
        if (!expected.isEmpty()) {
            // Expected ids must exist in helpTopics(), since the found iterator is dereferenced.
            const auto first = std::find_if(helpTopics().begin(), helpTopics().end(),
                [&](const HelpTopic& topic) { return topic.id == expected.first(); });
            EXPECT_EQ(shownTitle(), first->title);
        }
    }
}

TEST_F(HelpWindow, noMatchShowsBothEmptyTextsQuotingTheQueryAsTyped)
{
    typeQuery(QStringLiteral(" Zebra quux "));
    EXPECT_TRUE(listedIds().isEmpty());
    // With no match the list itself is gone, not just empty, and the topic view below is gone too.
    EXPECT_EQ(item(QStringLiteral("helpTopicList")), nullptr);
    EXPECT_EQ(text(QStringLiteral("helpNoTopics")), "No topics match");
    EXPECT_EQ(item(QStringLiteral("helpNoTopics"))->property("color").value<QColor>(), theme.secondaryText());
    QQuickItem* empty = item(QStringLiteral("helpNothingFound"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("icon").toString(), "questionmark.circle");
    EXPECT_EQ(text(QStringLiteral("emptyStateTitle")), "Nothing found");
    // The message quotes the query as typed, spaces included, not trimmed as it is for searching.
    EXPECT_EQ(text(QStringLiteral("emptyStateMessage")), "No help topic mentions “ Zebra quux ”.");
    EXPECT_EQ(item(QStringLiteral("helpTopicView")), nullptr);
    saveScreenshot(windowOf(window), QStringLiteral("help-no-match-light"));
    theme.setAppearance(QStringLiteral("Dark"));
    QTest::qWait(50);
    saveScreenshot(windowOf(window), QStringLiteral("help-no-match-dark"));
}

TEST_F(HelpWindow, aQueryHidingTheSelectionShowsTheFirstListedAndClearingRestoresIt)
{
    selectTopic(QStringLiteral("backups"));
    EXPECT_EQ(shownTitle(), "Backups");

    typeQuery(QStringLiteral("sort"));
    // "sort" matches two topics, neither of them Backups, so the first listed becomes the shown
    // and current one.
    EXPECT_EQ(listedIds(), QStringList({ QStringLiteral("library"), QStringLiteral("reading") }));
    EXPECT_EQ(shownTitle(), "The Library");
    EXPECT_TRUE(item(QStringLiteral("helpTopicRow_library"))->property("current").toBool());

    // A query matching nothing and back again does not lose the selection either.
    typeQuery(QStringLiteral("sortx"));
    EXPECT_TRUE(listedIds().isEmpty());

    // Clearing brings back all 11 topics and the topic the user chose, not the one shown during
    // the search.
    click(item(QStringLiteral("helpSearchClear")));
    EXPECT_EQ(text(QStringLiteral("helpSearchInput")), "");
    EXPECT_EQ(listedIds().size(), 11);
    EXPECT_EQ(shownTitle(), "Backups");
    EXPECT_TRUE(item(QStringLiteral("helpTopicRow_backups"))->property("current").toBool());
}

TEST_F(HelpWindow, everyBlockOfEveryTopicIsDrawnAsItsKind)
{
    // Tall enough for the longer topics to be seen whole in the screenshots.
    windowOf(window)->resize(900, 1500);
    QTest::qWait(50);
    for (const HelpTopic& topic : helpTopics()) {
        SCOPED_TRACE(topic.id.toStdString());
        selectTopic(topic.id);
        ASSERT_EQ(shownTitle(), topic.title);
        // The short wait lets the new topic's blocks be laid out before the screenshot and counts.
        QTest::qWait(20);
        saveScreenshot(windowOf(window), QStringLiteral("help-topic-") + topic.id);

        int headings = 0, paragraphs = 0, bullets = 0, steps = 0, controls = 0, shortcuts = 0, callouts = 0;
        // Expected counts come from the topic data: headings, paragraphs and callouts count one
        // per block, while bullets, steps, controls and shortcuts count one per entry in their
        // block.
        for (const HelpBlock& block : topic.blocks) {
            if (std::get_if<HelpBlock::Heading>(&block.value)) {
                headings += 1;
            } else if (std::get_if<HelpBlock::Paragraph>(&block.value)) {
                paragraphs += 1;
            } else if (auto* b = std::get_if<HelpBlock::Bullets>(&block.value)) {
                bullets += int(b->items.size());
            } else if (auto* b = std::get_if<HelpBlock::Steps>(&block.value)) {
                steps += int(b->items.size());
            } else if (auto* b = std::get_if<HelpBlock::Controls>(&block.value)) {
                controls += int(b->controls.size());
            } else if (auto* b = std::get_if<HelpBlock::Shortcuts>(&block.value)) {
                shortcuts += int(b->shortcuts.size());
            } else if (std::get_if<HelpBlock::Callout>(&block.value)) {
                callouts += 1;
            }
        }
        // Counted on the visible tree, so blocks of other topics that are hidden do not count.
        EXPECT_EQ(countVisible(QStringLiteral("helpHeading")), headings);
        EXPECT_EQ(countVisible(QStringLiteral("helpParagraph")), paragraphs);
        EXPECT_EQ(countVisible(QStringLiteral("helpBullet")), bullets);
        EXPECT_EQ(countVisible(QStringLiteral("helpStep")), steps);
        EXPECT_EQ(countVisible(QStringLiteral("helpControlRow")), controls);
        EXPECT_EQ(countVisible(QStringLiteral("helpShortcutRow")), shortcuts);
        EXPECT_EQ(countVisible(QStringLiteral("helpCallout")), callouts);
    }
}

TEST_F(HelpWindow, stepNumbersUseDigitsOfOneWidthAndCalloutsAreTwelveAndAHalf)
{
    selectTopic(QStringLiteral("getting-started"));
    QQuickItem* number = item(QStringLiteral("helpStepNumber"));
    ASSERT_NE(number, nullptr);
    const QFontMetricsF digits(number->property("font").value<QFont>());
    // Equal advances for 1 to 9 and 0 mean the digits are tabular, so step numbers line up.
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_DOUBLE_EQ(digits.horizontalAdvance(QChar(digit)), digits.horizontalAdvance(QChar('0'))) << digit;

    QQuickItem* callout = item(QStringLiteral("helpCalloutText"));
    ASSERT_NE(callout, nullptr);
    const QFont font = callout->property("font").value<QFont>();
    // Points become pixels through the screen's logical DPI: at 96 dpi, 9.375 pt × 96 / 72 = 12.5
    // px.
    const double pixels = font.pointSizeF() * windowOf(window)->screen()->logicalDotsPerInchY() / 72.0;
    EXPECT_NEAR(pixels, 12.5, 0.01);
}

} // namespace
} // namespace pagelark::test
