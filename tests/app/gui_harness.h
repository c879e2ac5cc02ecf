#pragma once

#include "app/app_services.h"
#include "app/folder_access.h"
#include "app/save_location.h"
#include "app/theme.h"
#include "backup/backup_store.h"
#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "platform/http_client.h"
#include "platform/user_defaults.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"
#include "support/temp_profile.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace pagelark::test {

// Collects every QML warning and error while it exists.
class QmlMessageCollector {
public:
    QmlMessageCollector();
    ~QmlMessageCollector();
    QStringList messages() const;
    void clear();
};

inline QVariant prop(QObject* object, const char* name)
{
    return object ? object->property(name) : QVariant();
}

// Saves a PNG of the window into the build's screenshots folder.
void saveScreenshot(QQuickWindow* window, const QString& name);

// For faults that crash or hang the process: the running test calls this first; in the test
// process it runs the same test again in a child process and reports whether that passed within
// the timeout, in the child it returns nullopt and the test goes on with the risky part.
std::optional<::testing::AssertionResult> runInChildProcess(int timeoutMs = 60000);

// Shows the window and gives it the keyboard as a person would by clicking it: on a real X
// server keys only reach the window that has focus. Returns whether it became active.
bool showActive(QQuickWindow* window);

// The shared objects as the composition root builds them, in a throw-away profile with its own
// home folder.
struct TestServices {
    // `grantedFolder`: the Apple Books documents folder stored as the grant (none: first launch).
    // `preferencesFile`: what the preferences file holds at start (none: no file).
    explicit TestServices(const QString& grantedFolder = QString(), const QString& appearance = QStringLiteral("Light"),
        const QByteArray& preferencesFile = QByteArray());
    ~TestServices();
    AppServices services();

    QTemporaryDir home;
    TempProfile profile;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<DataFolderAccess> folderAccess;
    std::unique_ptr<AppleBooksReader> reader;
    std::unique_ptr<BackupStore> backup;
    std::unique_ptr<AppleBooksDatabase> database;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<CopiedAnnotationsStore> copiedStore;
    std::unique_ptr<BookPreferencesStore> bookPrefs;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<FolderAccess> folderGrant;
    std::unique_ptr<SaveLocation> saveLocation;
    std::unique_ptr<HttpClient> httpClient;
    std::unique_ptr<MetadataCacheStore> metadataCache;
};

// The whole application showing the main window offscreen.
class AppUnderTest : public TestServices {
public:
    explicit AppUnderTest(const QString& grantedFolder = QString(), const QString& appearance = QStringLiteral("Light"),
        const QByteArray& preferencesFile = QByteArray());
    ~AppUnderTest();

    QQuickWindow* window() const { return m_window; }
    QObject* root() const { return m_window; }

    template <typename T = QQuickItem> T* find(const QString& objectName) const
    {
        return m_window->findChild<T*>(objectName);
    }
    QObject* findObject(const QString& objectName) const;
    // The first visible item of that name (delegates are recycled, several may exist).
    QQuickItem* findVisible(const QString& objectName) const;

    // A real mouse click in the middle of the item.
    void click(QQuickItem* item);
    void typeText(QQuickItem* item, const QString& text);
    // Chooses the entry of a menu button's menu by the entry's object name.
    void chooseMenuEntry(const QString& buttonName, const QString& entryName);
    bool waitUntilLoaded(int timeoutMs = 10000);
    // Lets bindings, layouts and a frame settle.
    void settle();
    void screenshot(const QString& name);

    std::unique_ptr<QQmlApplicationEngine> engine;

private:
    QQuickWindow* m_window = nullptr;
};

// The whole application on the small library of library_fixture.h, written into `documents`,
// with its three books loaded.
std::unique_ptr<AppUnderTest> appOnSmallLibrary(
    const QString& documents, const QString& appearance = QStringLiteral("Light"));

} // namespace pagelark::test
