/*
 * Keeps a main-thread table from each QML engine to its AppServices, so each QML singleton factory
 * can hand out the composition root's object for that engine. exposeServices fills the table,
 * drops the entry when the engine is destroyed, installs the symbol image provider and keeps the
 * theme in step with the appearance setting. exposeServices must run before the engine first
 * creates a singleton; otherwise servicesOf returns the all-null default and the factory returns
 * null.
 */
#include "app/app_services.h"

#include "app/folder_access.h"
#include "app/save_location.h"
#include "app/symbol_image_provider.h"
#include "app/theme.h"
#include "backup/backup_store.h"
#include "metadata/metadata_cache_store.h"
#include "platform/http_client.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QHash>
#include <QJSEngine>
#include <QQmlEngine>

namespace pagelark {

namespace {

// Engines live on the main thread, and so does this table.
QHash<const QQmlEngine*, AppServices>& exposed()
{
    static QHash<const QQmlEngine*, AppServices> table;
    return table;
}

} // namespace

void exposeServices(QQmlEngine& engine, const AppServices& services)
{
    // The engine takes ownership of the provider, as QQmlEngine::addImageProvider does.
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    exposed().insert(&engine, services);
    // Only the pointer is captured, as a lookup key; it is never dereferenced after destruction.
    QObject::connect(&engine, &QObject::destroyed, [key = &engine] { exposed().remove(key); });

    // Runs only when both the theme and settings are present. The appearance is applied now and
    // again on each change. With the theme as the connection's context, the connection ends when
    // the theme is destroyed.
    if (services.theme && services.settings) {
        Theme* theme = services.theme;
        SettingsManager* settings = services.settings;
        theme->setAppearance(settings->appearanceRaw());
        QObject::connect(settings, &SettingsManager::appearanceRawChanged, theme,
            [theme, settings] { theme->setAppearance(settings->appearanceRaw()); });
    }
}

const AppServices& servicesOf(const QQmlEngine* engine)
{
    // One shared all-null value, so a lookup for an engine with no entry still returns a valid
    // reference.
    static const AppServices none;
    const auto it = exposed().constFind(engine);
    return it == exposed().cend() ? none : *it;
}

namespace {

// A singleton's factory hands out the root's object, which the engine must never delete.
template <auto member> auto* service(QQmlEngine* engine)
{
    // Reads the field named by the member pointer; for example, &AppServices::theme yields the
    // theme pointer.
    auto* object = servicesOf(engine).*member;
    // Null is returned unchanged. For a non-null object, CppOwnership keeps the engine's garbage
    // collector from deleting it.
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace

// Each factory here and below differs only in the AppServices field it reads.
Theme* Theme::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::theme>(engine);
}

FolderAccess* FolderAccess::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::folderAccess>(engine);
}

SaveLocation* SaveLocation::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::saveLocation>(engine);
}

SettingsManager* SettingsSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::settings>(engine);
}

CopiedAnnotationsStore* CopiedMarksSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::copiedStore>(engine);
}

BookPreferencesStore* BookPrefsSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::bookPrefs>(engine);
}

AppleBooksDatabase* LibraryStoreSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::database>(engine);
}

HttpClient* HttpSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::httpClient>(engine);
}

BackupStore* BackupSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::backup>(engine);
}

MetadataCacheStore* MetadataCacheSingleton::create(QQmlEngine* engine, QJSEngine*)
{
    return service<&AppServices::metadataCache>(engine);
}

} // namespace pagelark
