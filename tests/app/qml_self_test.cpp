/*
 * Loads every QML file in the module's resource folder and fails on any file that does not
 * compile, does not instantiate, or leaves messages in the collector. Each file gets a fresh
 * engine with the shared test services exposed. Files are sorted so that failures appear in a
 * stable order.
 */
#include "gui_harness.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Links the statically built QML module into the test binary, so its qrc files and types are
// present without loading a plugin at run time.
Q_IMPORT_QML_PLUGIN(PagelarkPlugin)

namespace pagelark::test {
namespace {

QStringList qmlFiles()
{
    QStringList files;
    // Without a subdirectories flag, only files directly in the module folder are listed, filtered
    // to *.qml names.
    QDirIterator it(QStringLiteral(":/qt/qml/Pagelark"), { QStringLiteral("*.qml") }, QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Every view of the module compiles and instantiates without a single QML warning or error.
TEST(QmlSelfTest, everyFileLoadsWithoutWarnings)
{
    const QStringList files = qmlFiles();
    // The floor on the count catches a resource path that matched nothing or almost nothing, which
    // would otherwise let the loop pass with nothing checked.
    ASSERT_GT(files.size(), 5);

    TestServices shared;
    QmlMessageCollector messages;
    for (const QString& file : files) {
        // A new engine per file keeps one view's context and singletons from carrying into the
        // next.
        QQmlEngine engine;
        exposeServices(engine, shared.services());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
        EXPECT_TRUE(component.isReady()) << file.toStdString() << ": " << component.errorString().toStdString();
        // Delegates get what their view would give them.
        QVariantMap initial;
        if (file.endsWith(QStringLiteral("/BookRow.qml"))) {
            initial = { { QStringLiteral("index"), 0 }, { QStringLiteral("displayTitle"), QStringLiteral("Walden") },
                { QStringLiteral("displayAuthor"), QStringLiteral("Henry David Thoreau") },
                { QStringLiteral("summary"), QStringLiteral("1 highlight") },
                { QStringLiteral("isMissingBookData"), true }, { QStringLiteral("isSelected"), true } };
        }
        std::unique_ptr<QObject> object(component.createWithInitialProperties(initial));
        EXPECT_NE(object, nullptr) << file.toStdString() << ": " << component.errorString().toStdString();
        // Pending events run, and the object is destroyed, before the collector is checked, so
        // messages from queued work or teardown count against this file.
        QCoreApplication::processEvents();
        object.reset();
        EXPECT_TRUE(messages.messages().isEmpty()) << file.toStdString() << ":\n"
                                                   << messages.messages().join(u'\n').toStdString();
        // Cleared per file, so each failure lists only that file's own messages.
        messages.clear();
    }
}

} // namespace
} // namespace pagelark::test
