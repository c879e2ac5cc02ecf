#include "app/app_services.h"
#include "app/theme.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PagelarkPlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pagelark"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pagelark"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    pagelark::Theme theme(pagelark::Theme::desktopPrefersDark());

    QQmlApplicationEngine engine;
    pagelark::exposeServices(engine, { &theme });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Pagelark/MainWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
