#include "app/app_services.h"

#include "app/folder_access.h"
#include "app/save_location.h"
#include "app/symbol_image_provider.h"
#include "app/theme.h"
#include "platform/http_client.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace pagelark {

void exposeServices(QQmlEngine& engine, const AppServices& services)
{
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("theme"), services.theme);
    context->setContextProperty(QStringLiteral("settings"), services.settings);
    context->setContextProperty(QStringLiteral("copiedStore"), services.copiedStore);
    context->setContextProperty(QStringLiteral("bookPrefs"), services.bookPrefs);
    context->setContextProperty(QStringLiteral("database"), services.database);
    context->setContextProperty(QStringLiteral("folderAccess"), services.folderAccess);
    context->setContextProperty(QStringLiteral("saveLocation"), services.saveLocation);
    context->setContextProperty(QStringLiteral("httpClient"), services.httpClient);

    if (services.theme && services.settings) {
        Theme* theme = services.theme;
        SettingsManager* settings = services.settings;
        theme->setAppearance(settings->appearanceRaw());
        QObject::connect(settings, &SettingsManager::appearanceRawChanged, theme,
            [theme, settings] { theme->setAppearance(settings->appearanceRaw()); });
    }
}

} // namespace pagelark
