#include "gui_harness.h"
#include "library_fixture.h"
#include "sheet_harness.h"

#include "help/shortcut_table.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace pagelark::test {
namespace {

QQuickWindow* visibleWindowNamed(const QString& name)
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == name && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

// The texts of an item's descendants, in tree order.
QStringList textsBelow(QQuickItem* item)
{
    QStringList texts;
    for (QQuickItem* child : item->childItems()) {
        const QVariant text = child->property("text");
        if (text.isValid() && !text.toString().isEmpty())
            texts << text.toString();
        texts << textsBelow(child);
    }
    return texts;
}

// The visible items of that name under `root`, in tree order.
QList<QQuickItem*> visibleItemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            found << child;
        found << visibleItemsNamed(child, name);
    }
    return found;
}

// The keys of every Shortcut item under `root`, in Qt's portable text.
QStringList boundKeys(QObject* root)
{
    QStringList keys;
    for (QObject* object : root->findChildren<QObject*>()) {
        if (qstrcmp(object->metaObject()->className(), "QQuickShortcut") != 0)
            continue;
        for (const QVariant& sequence : object->property("sequences").toList())
            keys << QKeySequence(sequence.toString(), QKeySequence::PortableText).toString(QKeySequence::PortableText);
    }
    return keys;
}

TEST(ShortcutTable, everyEntryDoesItsCommandInTheWindowAndTheMenusAndHelpShowTheSameKeys)
{
    // Ctrl+W closes the main window here; that must not end the test program's event handling.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const auto restore = qScopeGuard([] { QGuiApplication::setQuitOnLastWindowClosed(true); });
    QTemporaryDir data;
    std::unique_ptr<AppUnderTest> app = appOnSmallLibrary(data.path());
    ASSERT_NE(app->window(), nullptr);
    app->click(app->findVisible(QStringLiteral("bookRow0")));
    app->settle();
    // Quit is seen by the engine's signal; the test program goes on.
    QObject::disconnect(app->engine.get(), &QQmlEngine::quit, QCoreApplication::instance(), nullptr);
    QSignalSpy quit(app->engine.get(), &QQmlEngine::quit);
    QSignalSpy refreshes(app->database.get(), &AppleBooksDatabase::bookRefreshStarted);

    QObject* folderDialog = app->findObject(QStringLiteral("folderDialog"));
    const auto focusedName = [&] {
        for (QQuickItem* item = app->window()->activeFocusItem(); item; item = item->parentItem())
            if (!item->objectName().isEmpty())
                return item->objectName();
        return QString();
    };
    // What each command does, seen from outside; each leaves the window as it found it.
    const std::map<QString, std::function<void()>> does {
        { "refreshBook",
            [&] {
                EXPECT_EQ(refreshes.count(), 1);
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return !app->database->isRefreshingBook(refreshes.first().first().toString()); }));
                refreshes.clear();
            } },
        // The search of the pane the keyboard is in.
        { "find",
            [&] {
                EXPECT_TRUE(focusedName() == QStringLiteral("librarySearchInput")
                    || focusedName() == QStringLiteral("annotationSearchInput"))
                    << qPrintable(focusedName());
            } },
        { "searchHighlights",
            [&] {
                QQuickItem* sidebar = app->find(QStringLiteral("librarySidebar"));
                EXPECT_EQ(prop(sidebar, "scope").toInt(), 1);
                sidebar->setProperty("scope", 0);
            } },
        { "settings",
            [&] {
                QQuickWindow* settings = visibleWindowNamed(QStringLiteral("settingsWindow"));
                ASSERT_NE(settings, nullptr);
                settings->close();
            } },
        { "chooseFolder",
            [&] {
                EXPECT_TRUE(prop(folderDialog, "visible").toBool());
                QMetaObject::invokeMethod(folderDialog, "reject");
            } },
        { "help",
            [&] {
                QQuickWindow* help = visibleWindowNamed(QStringLiteral("helpWindow"));
                ASSERT_NE(help, nullptr);
                // The guide's list of shortcuts: every entry of the table, as the menus show it.
                click(findItem(help, QStringLiteral("helpTopicRow_shortcuts"), true));
                app->settle();
                QStringList listed;
                for (QQuickItem* row : visibleItemsNamed(help->contentItem(), QStringLiteral("helpShortcutRow")))
                    listed << textsBelow(row).join(QStringLiteral(" | "));
                QStringList table;
                for (const ShortcutEntry& entry : shortcutTable())
                    table << QKeySequence(entry.keys.first(), QKeySequence::PortableText)
                                 .toString(QKeySequence::NativeText)
                            + QStringLiteral(" | ") + entry.action;
                EXPECT_EQ(listed, table);
                help->close();
            } },
        { "close", [&] { EXPECT_FALSE(app->window()->isVisible()); } },
        { "quit", [&] { EXPECT_EQ(quit.count(), 1); } },
    };

    // The menus name their commands by the table's ids and show the table's keys.
    for (const char* name : { "settingsAction", "chooseFolderAction", "helpAction", "quitAction" }) {
        const QString id = prop(app->findObject(QString::fromLatin1(name)), "shortcutId").toString();
        EXPECT_NE(findShortcut(id), nullptr) << name;
    }
    // Every key a Shortcut item binds is the table's.
    QStringList tableKeys;
    for (const ShortcutEntry& entry : shortcutTable())
        tableKeys << entry.keys;
    for (const QString& keys : boundKeys(app->window()))
        EXPECT_TRUE(tableKeys.contains(keys)) << qPrintable(keys) << " is bound but not in the table";

    // Close last: it ends the window.
    QList<ShortcutEntry> entries = shortcutTable();
    std::stable_partition(
        entries.begin(), entries.end(), [](const ShortcutEntry& e) { return e.id != QLatin1String("close"); });
    for (const ShortcutEntry& entry : std::as_const(entries)) {
        SCOPED_TRACE(entry.id.toStdString());
        ASSERT_TRUE(does.count(entry.id)) << "a new shortcut needs its check here";
        for (const QString& keys : entry.keys) {
            app->window()->requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
            const QKeySequence sequence(keys, QKeySequence::PortableText);
            QTest::keySequence(app->window(), sequence);
            app->settle();
            does.at(entry.id)();
        }
    }
}

} // namespace
} // namespace pagelark::test
