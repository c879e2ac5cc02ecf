/*
 * Drives the real main window over a three-book library to check the view each entry point opens:
 * the statistics and multi-book export sheets, the Book Info popover, and the settings window from
 * both the shortcut and the menu action. Each view is found by object name and waited on. Escape
 * closes the sheets, and the settings window is reached through the loader that holds it.
 */
#include "gui_harness.h"
#include "library_fixture.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

// Null counts as not open, so a wait on a view that does not exist yet keeps polling.
bool opened(QObject* popup)
{
    return popup && popup->property("opened").toBool();
}

// The toolbar's sheets, the detail pane's Book Info popover and the settings shortcut open
// what they should from the real main window.
TEST(SheetEntryPoints, toolbarDetailHeaderAndShortcutOpenTheirViews)
{
    QTemporaryDir data;
    const QString documents = data.filePath(QStringLiteral("Documents"));
    writeSmallLibrary(documents);
    AppUnderTest app(documents);
    ASSERT_TRUE(app.waitUntilLoaded());
    app.settle();

    QQuickItem* statistics = app.findVisible(QStringLiteral("statisticsButton"));
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->property("help").toString(), "Show library statistics");
    app.click(statistics);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened(app.findObject(QStringLiteral("statsView"))); }, 3000));
    app.screenshot(QStringLiteral("main-window-statistics"));
    QTest::keyClick(app.window(), Qt::Key_Escape);
    // A closed sheet is expected to be destroyed, not merely hidden, so the wait is for the object
    // to disappear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.findObject(QStringLiteral("statsView")) == nullptr; }, 3000));

    QQuickItem* exportBooks = app.findVisible(QStringLiteral("exportBooksButton"));
    ASSERT_NE(exportBooks, nullptr);
    EXPECT_EQ(exportBooks->property("help").toString(), "Export highlights from multiple books to a single file");
    app.click(exportBooks);
    QObject* sheet = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return opened(sheet = app.findObject(QStringLiteral("multiBookExportView"))); }, 3000));
    // The sheet's model must see all three books.
    EXPECT_EQ(sheet->property("model").value<QObject*>()->property("bookCount").toInt(), 3);
    app.screenshot(QStringLiteral("main-window-export-books"));
    QTest::keyClick(app.window(), Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app.findObject(QStringLiteral("multiBookExportView")) == nullptr; }, 3000));

    // A book must be selected before the detail pane shows its Book Info button.
    app.click(app.findVisible(QStringLiteral("bookRow0")));
    app.settle();
    QQuickItem* info = app.findVisible(QStringLiteral("bookInfoButton"));
    ASSERT_NE(info, nullptr);
    app.click(info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened(app.findObject(QStringLiteral("bookInfoView"))); }, 3000));
    QTest::keyClick(app.window(), Qt::Key_Escape);
    app.settle();

    // Ctrl+Comma is the settings shortcut under test; the window it opens is the item of
    // settingsLoader.
    QTest::keyClick(app.window(), Qt::Key_Comma, Qt::ControlModifier);
    app.settle();
    QObject* loader = app.findObject(QStringLiteral("settingsLoader"));
    ASSERT_NE(loader, nullptr);
    auto* settingsWindow = qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>());
    ASSERT_NE(settingsWindow, nullptr);
    EXPECT_TRUE(settingsWindow->isVisible());
    // Lower bounds on the minimum size keep the tab content from being squeezed.
    EXPECT_GE(settingsWindow->minimumWidth(), 580);
    EXPECT_GE(settingsWindow->minimumHeight(), 620);
    settingsWindow->close();
    app.settle();

    // The menu's Settings… entry reopens the same window.
    QObject* settingsAction = app.findObject(QStringLiteral("settingsAction"));
    ASSERT_NE(settingsAction, nullptr);
    // Triggering the action must make the window closed above visible again; settingsWindow still
    // points at that same object.
    QMetaObject::invokeMethod(settingsAction, "trigger");
    app.settle();
    EXPECT_TRUE(settingsWindow->isVisible());
    settingsWindow->close();
}

} // namespace
} // namespace pagelark::test
