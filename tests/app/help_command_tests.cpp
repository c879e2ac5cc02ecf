/*
 * Checks the application's window shortcuts: Ctrl+? opens a single help window and reuses it, the
 * help and folder shortcuts also work from the settings window, and Ctrl+W closes whichever window
 * it is pressed in. Each test builds an AppUnderTest on an empty temporary folder, sends key
 * clicks to a chosen window and calls settle() before inspecting the top-level windows.
 */
#include "gui_harness.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

// Only visible windows named helpWindow are listed, so a closed but still existing help window is
// left out.
QList<QQuickWindow*> helpWindows()
{
    QList<QQuickWindow*> found;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QStringLiteral("helpWindow") && window->isVisible())
            found << qobject_cast<QQuickWindow*>(window);
    return found;
}

TEST(HelpCommand, theShortcutOpensOneHelpWindowAndBringsItBackInsteadOfASecond)
{
    QTemporaryDir data;
    AppUnderTest app(data.path());
    ASSERT_NE(app.window(), nullptr);
    EXPECT_TRUE(helpWindows().isEmpty());

    QTest::keyClick(app.window(), Qt::Key_Question, Qt::ControlModifier);
    app.settle();
    ASSERT_EQ(helpWindows().size(), 1);
    QQuickWindow* help = helpWindows().constFirst();
    EXPECT_EQ(help->title(), "Pagelark Help");

    // Closed and asked for again from the main window: the same window comes back.
    help->close();
    // The short wait lets the close be processed before the list is read.
    QTest::qWait(30);
    EXPECT_TRUE(helpWindows().isEmpty());
    // The main window is reactivated so the shortcut is pressed where a user would press it after
    // closing help.
    app.window()->requestActivate();
    QTest::keyClick(app.window(), Qt::Key_Question, Qt::ControlModifier);
    app.settle();
    ASSERT_EQ(helpWindows().size(), 1);
    // Pointer equality shows the same window object came back, not a new one.
    EXPECT_EQ(helpWindows().constFirst(), help);

    // Asked for while open, even from the help window itself: still one.
    QTest::keyClick(app.window(), Qt::Key_Question, Qt::ControlModifier);
    QTest::keyClick(help, Qt::Key_Question, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(helpWindows().size(), 1);
    // Counts every help window, visible or not, so a hidden second window would also fail the
    // test.
    int all = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        all += window->objectName() == QStringLiteral("helpWindow") ? 1 : 0;
    EXPECT_EQ(all, 1);
}

TEST(HelpCommand, helpAndFolderShortcutsWorkFromTheSettingsWindowToo)
{
    QTemporaryDir data;
    AppUnderTest app(data.path());
    ASSERT_NE(app.window(), nullptr);

    QTest::keyClick(app.window(), Qt::Key_Comma, Qt::ControlModifier);
    app.settle();
    // The settings window is reached through the item property of the loader named settingsLoader.
    auto* settings = qobject_cast<QQuickWindow*>(
        app.findObject(QStringLiteral("settingsLoader"))->property("item").value<QObject*>());
    ASSERT_NE(settings, nullptr);
    settings->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));

    QTest::keyClick(settings, Qt::Key_Question, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(helpWindows().size(), 1);

    settings->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // Ctrl+Shift+, must show the folder dialog; it is then rejected and settings closed so nothing
    // stays open.
    QTest::keyClick(settings, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    app.settle();
    QObject* folderDialog = app.findObject(QStringLiteral("folderDialog"));
    EXPECT_TRUE(prop(folderDialog, "visible").toBool());
    QMetaObject::invokeMethod(folderDialog, "reject");
    settings->close();
}

TEST(HelpCommand, closeWindowShortcutClosesTheWindowItIsPressedIn)
{
    // Closing the main window here must not end the test program's event handling.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The guard restores the default when the test ends, including when an ASSERT returns early.
    const auto restore = qScopeGuard([] { QGuiApplication::setQuitOnLastWindowClosed(true); });
    QTemporaryDir data;
    AppUnderTest app(data.path());
    ASSERT_NE(app.window(), nullptr);
    QTest::keyClick(app.window(), Qt::Key_Question, Qt::ControlModifier);
    QTest::keyClick(app.window(), Qt::Key_Comma, Qt::ControlModifier);
    app.settle();
    ASSERT_EQ(helpWindows().size(), 1);
    auto* settings = qobject_cast<QQuickWindow*>(
        app.findObject(QStringLiteral("settingsLoader"))->property("item").value<QObject*>());
    ASSERT_NE(settings, nullptr);

    // Help, settings, then the main window: each is activated so Ctrl+W reaches it, then must be
    // hidden.
    for (QQuickWindow* window : { helpWindows().constFirst(), settings, app.window() }) {
        ASSERT_TRUE(window->isVisible()) << window->objectName().toStdString();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        app.settle();
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    }
}

} // namespace
} // namespace pagelark::test
