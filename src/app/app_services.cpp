#include "app/app_services.h"

#include "app/symbol_image_provider.h"
#include "app/theme.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace pagelark {

void exposeServices(QQmlEngine& engine, const AppServices& services)
{
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("theme"), services.theme);
}

} // namespace pagelark
