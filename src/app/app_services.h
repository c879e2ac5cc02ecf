#pragma once

#include "backup/backup_store.h"
#include "metadata/metadata_cache_store.h"
#include "platform/http_client.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QObject>
#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

namespace pagelark {

class FolderAccess;
class SaveLocation;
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
    BackupStore* backup = nullptr;
    MetadataCacheStore* metadataCache = nullptr;
};

// Gives the engine's views the services as typed singletons (Theme, Settings, CopiedMarks,
// BookPrefs, LibraryStore, FolderAccess, SaveLocation, Http, Backup, MetadataCache), keeps the
// theme on the appearance setting and installs the symbol image provider. The services must
// outlive the engine.
void exposeServices(QQmlEngine& engine, const AppServices& services);

// The services exposed to `engine`; all null for an engine that has none.
const AppServices& servicesOf(const QQmlEngine* engine);

// The core's stores as QML singletons: each factory hands out the root's object.
struct SettingsSingleton {
    Q_GADGET
    QML_FOREIGN(pagelark::SettingsManager)
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
public:
    static SettingsManager* create(QQmlEngine* engine, QJSEngine*);
};

struct CopiedMarksSingleton {
    Q_GADGET
    QML_FOREIGN(pagelark::CopiedAnnotationsStore)
    QML_NAMED_ELEMENT(CopiedMarks)
    QML_SINGLETON
public:
    static CopiedAnnotationsStore* create(QQmlEngine* engine, QJSEngine*);
};

struct BookPrefsSingleton {
    Q_GADGET
    QML_FOREIGN(pagelark::BookPreferencesStore)
    QML_NAMED_ELEMENT(BookPrefs)
    QML_SINGLETON
public:
    static BookPreferencesStore* create(QQmlEngine* engine, QJSEngine*);
};

struct LibraryStoreSingleton {
    Q_GADGET
    QML_FOREIGN(pagelark::AppleBooksDatabase)
    QML_NAMED_ELEMENT(LibraryStore)
    QML_SINGLETON
public:
    static AppleBooksDatabase* create(QQmlEngine* engine, QJSEngine*);
};

struct HttpSingleton {
    Q_GADGET
    QML_FOREIGN(pagelark::HttpClient)
    QML_NAMED_ELEMENT(Http)
    QML_SINGLETON
public:
    static HttpClient* create(QQmlEngine* engine, QJSEngine*);
};

struct BackupSingleton {
    Q_GADGET
    QML_FOREIGN(pagelark::BackupStore)
    QML_NAMED_ELEMENT(Backup)
    QML_SINGLETON
public:
    static BackupStore* create(QQmlEngine* engine, QJSEngine*);
};

struct MetadataCacheSingleton {
    Q_GADGET
    QML_FOREIGN(pagelark::MetadataCacheStore)
    QML_NAMED_ELEMENT(MetadataCache)
    QML_SINGLETON
public:
    static MetadataCacheStore* create(QQmlEngine* engine, QJSEngine*);
};

} // namespace pagelark
