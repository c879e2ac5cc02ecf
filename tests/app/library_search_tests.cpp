/*
 * Drives the running window over the three-book small library. The tests check chapter captions
 * and reading-order headers on Walden's cards, and the highlight-scope library search and how
 * opening a result lands on its card. They also check that following Apple Books keeps the
 * selected book, its filter and its selection across a reload. Before each test the fixture writes
 * the library, starts the app and waits for all three books. Its helpers reach the content view's
 * controllers through QML properties, and visibleTexts reads labels in on-screen order.
 */
#include "browse/browse_options.h"
#include "gui_harness.h"
#include "library_fixture.h"
#include "support/apple_books_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

// The small library: Walden's highlights carry Apple Books' chapter titles.
class ChaptersAndSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSmallLibrary(documents());
        app = std::make_unique<AppUnderTest>(documents());
        // No test starts until the load has listed all three books.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->database->books().size() == 3; }, 5000));
        app->settle();
    }

    QString documents() const { return data.filePath(QStringLiteral("Documents")); }
    QObject* pane() const
    {
        // Read again on every call through the content view's controller, so the pane found is the
        // one current at that moment.
        return prop(app->find(QStringLiteral("contentView")), "controller")
            .value<QObject*>()
            ->property("annotations")
            .value<QObject*>();
    }
    QObject* controller() const
    {
        return prop(app->find(QStringLiteral("contentView")), "controller").value<QObject*>();
    }
    QObject* search() const { return controller()->property("librarySearch").value<QObject*>(); }
    // The pane's list, made when a book is first shown.
    QQuickItem* cardList() const { return app->find(QStringLiteral("cardList")); }
    // findVisible, so only a delegate that is currently shown counts.
    QQuickItem* card(int row) const { return app->findVisible(QStringLiteral("card%1").arg(row)); }
    QString selectedTitle() const { return prop(app->find(QStringLiteral("bookTitle")), "text").toString(); }

    // The texts of the visible items of that name, top to bottom.
    QStringList visibleTexts(const QString& name) const
    {
        QList<QQuickItem*> items;
        // Delegates are reached through the item tree, not QObject children.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            // An invisible item ends the walk for its whole subtree, so text inside a hidden
            // parent is never collected.
            if (!item->isVisible())
                return;
            // Items with empty text are left out, so a card without a chapter adds nothing to the
            // list.
            if (item->objectName() == name && !prop(item, "text").toString().isEmpty())
                items << item;
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(app->window()->contentItem());
        // Ordered by each item's top edge in scene coordinates, which is the on-screen order
        // whatever the tree order is.
        std::sort(items.begin(), items.end(),
            [](QQuickItem* a, QQuickItem* b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
        QStringList texts;
        for (QQuickItem* item : items)
            texts << prop(item, "text").toString();
        return texts;
    }

    QTemporaryDir data;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(ChaptersAndSearchTest, cardsShowTheirChapterAndReadingOrderGroupsThem)
{
    app->click(app->findVisible(QStringLiteral("bookRow0")));
    ASSERT_EQ(selectedTitle(), QStringLiteral("Walden"));
    // Newest first: the note (no chapter), then W-2, W-1, W-4.
    EXPECT_EQ(visibleTexts(QStringLiteral("chapterCaption")),
        QStringList({ "Where I Lived, and What I Lived For", "Economy", "Conclusion" }));
    // Under a date sort the chapter appears as a caption on each card, and there are no section
    // headers.
    EXPECT_TRUE(visibleTexts(QStringLiteral("chapterHeader")).isEmpty());

    // The sort is set on the pane directly, and the popup's label must then follow it.
    pane()->setProperty("annotationSort", QVariant::fromValue(AnnotationSortOption::ReadingOrder));
    app->settle();
    EXPECT_EQ(
        prop(app->find(QStringLiteral("annotationSortPopup")), "text").toString(), QStringLiteral("Reading Order"));
    // In reading order the same three chapters become headers in book order, so Economy now comes
    // first.
    EXPECT_EQ(visibleTexts(QStringLiteral("chapterHeader")),
        QStringList({ "Economy", "Where I Lived, and What I Lived For", "Conclusion" }));
    app->screenshot(QStringLiteral("chapters-reading-order"));

    pane()->setProperty("annotationSort", QVariant::fromValue(AnnotationSortOption::DateNewest));
    app->settle();
    // Going back to newest first removes the headers again.
    EXPECT_TRUE(visibleTexts(QStringLiteral("chapterHeader")).isEmpty());
}

TEST_F(ChaptersAndSearchTest, highlightsScopeFindsPassagesAndOpensTheChosenOne)
{
    // Meditations is open with a filter that would hide the result.
    app->click(app->findVisible(QStringLiteral("bookRow2")));
    ASSERT_EQ(selectedTitle(), QStringLiteral("Meditations"));

    app->window()->requestActivate(); // a window shortcut needs the active window (xcb)
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    // Ctrl+Shift+F switches the sidebar to the highlight scope (scope 1), shows its empty state
    // and focuses the search field.
    QTest::keyClick(app->window(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    app->settle();
    QQuickItem* sidebar = app->find(QStringLiteral("librarySidebar"));
    EXPECT_EQ(prop(sidebar, "scope").toInt(), 1);
    EXPECT_TRUE(app->findVisible(QStringLiteral("highlightSearchEmptyState")));
    QQuickItem* field = app->find(QStringLiteral("librarySearch"));
    ASSERT_TRUE(prop(field, "isFocused").toBool());

    // Case and accents aside; every word must be in the passage or the note.
    app->typeText(field, QStringLiteral("THAN MONEY"));
    app->settle();
    // The capitalised words still match the one passage that holds both of them.
    EXPECT_EQ(prop(search(), "hitCount").toInt(), 1);
    field->setProperty("text", QStringLiteral("TRÜ")); // "true places", "give me truth"
    app->settle();
    // The summary counts both hits and the books that hold them.
    EXPECT_EQ(prop(search(), "summary").toString(), QStringLiteral("2 highlights in 2 books"));
    // Grouped by book in the sidebar's order (most recent first): Walden, then Moby-Dick.
    EXPECT_EQ(visibleTexts(QStringLiteral("resultBookHeader")),
        QStringList({ "Walden — Henry David Thoreau", "Moby-Dick — Herman Melville" }));
    app->screenshot(QStringLiteral("library-search-results"));

    // A pane filter is set while Meditations is shown; the checks below pass only if W-4 is in
    // Walden's list after the result is opened anyway.
    pane()->setProperty("searchText", QStringLiteral("impediment"));
    app->click(app->findVisible(QStringLiteral("highlightResult0")));
    app->settle();
    ASSERT_EQ(selectedTitle(), QStringLiteral("Walden"));
    QQuickItem* holder = nullptr;
    // Walks every descendant of the card list for the card delegate showing W-4; its parent item
    // carries the flash count. If there are several matches, the last one wins.
    std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        if (item->objectName().startsWith(u"card") && prop(item, "annotationUuid").toString() == u"W-4")
            holder = item->parentItem();
        for (QQuickItem* child : item->childItems())
            find(child);
    };
    QQuickItem* cards = cardList();
    ASSERT_NE(cards, nullptr);
    find(cards);
    ASSERT_NE(holder, nullptr);
    // The opened card flashed exactly once.
    EXPECT_EQ(prop(holder, "flashes").toInt(), 1);
    // The card's rectangle, mapped into the list, must lie between 0 and the list's height, which
    // shows the list scrolled to it.
    const QRectF inView = holder->mapRectToItem(cards, holder->boundingRect());
    EXPECT_GE(inView.top(), 0);
    EXPECT_LE(inView.bottom(), cards->height());
    QTest::qWait(300); // the flash at its brightest
    app->screenshot(QStringLiteral("library-search-opened-result"));

    // Back to Books: the field searches titles again.
    app->click(app->findVisible(QStringLiteral("searchScopeSegment0")));
    app->settle();
    EXPECT_TRUE(app->findVisible(QStringLiteral("bookList")));
    EXPECT_EQ(prop(field, "text").toString(), QString());
}

TEST_F(ChaptersAndSearchTest, followingAppleBooksKeepsTheBookFiltersAndPlace)
{
    // A short quiet period lets the insert below be acted on well within the wait.
    app->database->fileWatcher().setQuietPeriod(100);
    app->database->setFollowsChanges(true);
    app->click(app->findVisible(QStringLiteral("bookRow0")));
    ASSERT_EQ(selectedTitle(), QStringLiteral("Walden"));
    // With the Highlight filter set, two of Walden's cards remain, and both are then selected.
    pane()->setProperty("annotationType", int(AnnotationType::Highlight));
    app->settle();
    ASSERT_EQ(prop(cardList(), "count").toInt(), 2);
    QMetaObject::invokeMethod(pane(), "selectAll");
    ASSERT_EQ(prop(pane(), "selectedCount").toInt(), 2);

    QSignalSpy books(app->database.get(), &AppleBooksDatabase::booksChanged);
    // Writes a new annotation W-5 straight into the fixture's annotation database, outside the
    // app. Type 2 is counted as a highlight here, as the count of 3 below shows.
    ASSERT_TRUE(executeSql(AppleBooksFixture(documents()).annotationsPath(),
        QStringLiteral(
            "INSERT INTO ZAEANNOTATION (ZANNOTATIONASSETID, ZANNOTATIONSELECTEDTEXT, ZANNOTATIONTYPE, "
            "ZANNOTATIONLOCATION, ZANNOTATIONDELETED, ZANNOTATIONUUID, ZANNOTATIONCREATIONDATE) "
            "VALUES ('WALDEN', 'Heaven is under our feet', 2, 'epubcfi(/6/12!/4/2,/1:0,/1:10)', 0, 'W-5', 1)")));
    // Waits for the books to change and for the reload to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return books.count() >= 1 && !app->database->isLoading(); }, 10000));
    app->settle();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Walden"));
    EXPECT_EQ(prop(pane(), "annotationType").toInt(), int(AnnotationType::Highlight));
    EXPECT_EQ(prop(cardList(), "count").toInt(), 3);
    EXPECT_EQ(prop(pane(), "selectedCount").toInt(), 2); // the selection holds the values read before
    // The sidebar still has a row selected after the reload.
    EXPECT_GE(app->find(QStringLiteral("contentView"))
                  ->findChild<QObject*>(QStringLiteral("librarySidebar"))
                  ->property("list")
                  .value<QObject*>()
                  ->property("currentIndex")
                  .toInt(),
        0);
}

} // namespace
} // namespace pagelark::test
