#include "gui_harness.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(PagelarkPlugin)

namespace pagelark::test {
namespace {

QStringList qmlFiles()
{
    QStringList files;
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
    ASSERT_GT(files.size(), 5);

    TestServices shared;
    QmlMessageCollector messages;
    for (const QString& file : files) {
        QQmlEngine engine;
        exposeServices(engine, { &theme });
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
        EXPECT_TRUE(component.isReady()) << file.toStdString() << ": " << component.errorString().toStdString();
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(object, nullptr) << file.toStdString() << ": " << component.errorString().toStdString();
        QCoreApplication::processEvents();
        object.reset();
        EXPECT_TRUE(messages.messages().isEmpty()) << file.toStdString() << ":\n"
                                                   << messages.messages().join(u'\n').toStdString();
        messages.clear();
    }
}

} // namespace
} // namespace pagelark::test
