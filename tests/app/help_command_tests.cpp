#include "gui_harness.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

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
    QTest::qWait(30);
    EXPECT_TRUE(helpWindows().isEmpty());
    app.window()->requestActivate();
    QTest::keyClick(app.window(), Qt::Key_Question, Qt::ControlModifier);
    app.settle();
    ASSERT_EQ(helpWindows().size(), 1);
    EXPECT_EQ(helpWindows().constFirst(), help);

    // Asked for while open, even from the help window itself: still one.
    QTest::keyClick(app.window(), Qt::Key_Question, Qt::ControlModifier);
    QTest::keyClick(help, Qt::Key_Question, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(helpWindows().size(), 1);
    int all = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        all += window->objectName() == QStringLiteral("helpWindow") ? 1 : 0;
    EXPECT_EQ(all, 1);
}

TEST(HelpCommand, theShortcutWorksFromTheSettingsWindowToo)
{
    QTemporaryDir data;
    AppUnderTest app(data.path());
    ASSERT_NE(app.window(), nullptr);

    QTest::keyClick(app.window(), Qt::Key_Comma, Qt::ControlModifier);
    app.settle();
    auto* settings = qobject_cast<QQuickWindow*>(
        app.findObject(QStringLiteral("settingsLoader"))->property("item").value<QObject*>());
    ASSERT_NE(settings, nullptr);
    settings->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));

    QTest::keyClick(settings, Qt::Key_Question, Qt::ControlModifier);
    app.settle();
    EXPECT_EQ(helpWindows().size(), 1);
    settings->close();
}

} // namespace
} // namespace pagelark::test
