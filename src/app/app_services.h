#pragma once

#include <QObject>

class QQmlEngine;

namespace pagelark {

class AppleBooksDatabase;
class BookPreferencesStore;
class CopiedAnnotationsStore;
class FolderAccess;
class HttpClient;
class SaveLocation;
class SettingsManager;
class Theme;

// The objects the composition root creates once and hands to every window of an engine.
struct AppServices {
    Theme* theme = nullptr;
    SettingsManager* settings = nullptr;
    CopiedAnnotationsStore* copiedStore = nullptr;
    BookPreferencesStore* bookPrefs = nullptr;
    AppleBooksDatabase* database = nullptr;
    FolderAccess* folderAccess = nullptr;
    SaveLocation* saveLocation = nullptr;
    HttpClient* httpClient = nullptr;
};

// Puts the services in the engine's root context under the names the views use, keeps the
// theme on the appearance setting and installs the symbol image provider.
void exposeServices(QQmlEngine& engine, const AppServices& services);

} // namespace pagelark
