/*
 * Provides the GUI test harness: a collector that records Qt warning, critical and fatal messages,
 * a screenshot saver, a way to re-run the current test in a fresh child process, and AppUnderTest,
 * which builds the services, loads the main QML window and drives it with real mouse and key
 * events. TestServices builds its objects so each is constructed from ones made before it, and
 * AppUnderTest exposes them to its QML engine before loading the window. Input helpers end with
 * settle(), so later lookups see updated bindings. The collector's handler and message list are
 * file-level state shared by all collectors.
 */
#include "gui_harness.h"

#include "library_fixture.h"

#include "platform/app_paths.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace pagelark::test {

namespace {

// Guards the collected list, since Qt calls the message handler in whichever thread logs.
QMutex messagesMutex;
QStringList collected;
// The handler installed before the collector, kept so messages still reach it and so the
// destructor can put it back.
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug and info messages are dropped; only warnings, critical and fatal messages are kept.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&messagesMutex);
        collected << message;
    }
    // Forwarding keeps the usual output of every message, including the dropped ones.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QmlMessageCollector::QmlMessageCollector()
{
    // Starts from an empty list, so messages kept by an earlier collector are not reported again.
    clear();
    previousHandler = qInstallMessageHandler(collect);
}

QmlMessageCollector::~QmlMessageCollector()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList QmlMessageCollector::messages() const
{
    QMutexLocker lock(&messagesMutex);
    // Returns a copy taken under the lock, so the caller can read it while logging goes on.
    return collected;
}

void QmlMessageCollector::clear()
{
    QMutexLocker lock(&messagesMutex);
    collected.clear();
}

void saveScreenshot(QQuickWindow* window, const QString& name)
{
    // A non-empty environment variable overrides the folder compiled in as
    // PAGELARK_SCREENSHOT_DIR.
    const QString folder = qEnvironmentVariableIsEmpty("PAGELARK_SCREENSHOT_DIR")
        ? QStringLiteral(PAGELARK_SCREENSHOT_DIR)
        : qEnvironmentVariable("PAGELARK_SCREENSHOT_DIR");
    QDir().mkpath(folder);
    // The name gets .png appended, e.g. "help-window-light" is saved as
    // <folder>/help-window-light.png.
    window->grabWindow().save(folder + u'/' + name + QStringLiteral(".png"));
}

std::optional<::testing::AssertionResult> runInChildProcess(int timeoutMs)
{
    // Its presence in the environment marks the child run; the child gets it set to 1.
    static const char* marker = "PAGELARK_TEST_CHILD";
    // In the child nothing is re-run: nullopt tells the test to carry on with the risky part
    // itself.
    if (qEnvironmentVariableIsSet(marker))
        return std::nullopt;
    // A window cannot be forked: the child execs a fresh copy of this program for this one test.
    // Everything it needs is made before the fork, so the child only calls execve.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    // E.g. --gtest_filter=HelpCommand.closeWindowShortcutClosesTheWindowItIsPressedIn, so only the
    // current test runs in the child.
    QByteArray filter = QByteArray("--gtest_filter=") + test->test_suite_name() + '.' + test->name();
    QByteArray markerSetting = QByteArray(marker) + "=1";
    // The child inherits the whole environment plus the marker; execve needs null-terminated
    // pointer arrays, and these point into environ and local byte arrays that live until
    // exitCodeInChild returns.
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(markerSetting.data());
    environment.push_back(nullptr);
    char* arguments[] = { program.data(), filter.data(), nullptr };
    const std::optional<int> code = exitCodeInChild(
        [&] {
            // execve returns only when it fails, so 127 is the lambda's result only in that case.
            execve(arguments[0], arguments, environment.data());
            return 127;
        },
        timeoutMs);
    if (!code)
        return ::testing::AssertionFailure() << "the child crashed or was still running after " << timeoutMs << " ms";
    // Any non-zero code, whether from a failed execve or a failing test in the child, fails the
    // parent's check.
    if (*code != 0)
        return ::testing::AssertionFailure() << "the child failed (exit code " << *code << ")";
    return ::testing::AssertionSuccess();
}

bool showActive(QQuickWindow* window)
{
    window->show();
    // If exposure times out the function returns false without requesting activation.
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window);
}

TestServices::TestServices(const QString& grantedFolder, const QString& appearance, const QByteArray& preferencesFile)
{
    // A null array writes no file; an empty but non-null array still creates an empty one, since
    // WriteOnly truncates.
    if (!preferencesFile.isNull()) {
        // The folder is created first so the open can succeed in a fresh profile.
        QDir().mkpath(QFileInfo(AppPaths::userDefaultsFile()).absolutePath());
        QFile file(AppPaths::userDefaultsFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(preferencesFile);
    }
    // Order matters: each object takes references to ones built above it, e.g. the database needs
    // reader and backup, and the reader needs folderAccess.
    defaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
    // Migration runs on the freshly read defaults before any other object is built from them.
    SettingsManager::migrateLegacyPreferences(*defaults);
    // home is a member already constructed here, so folder access gets its own temporary home
    // path.
    folderAccess = std::make_unique<DataFolderAccess>(*defaults, home.path());
    if (!grantedFolder.isEmpty())
        folderAccess->saveDataFolderBookmark(grantedFolder);
    reader = std::make_unique<AppleBooksReader>(*folderAccess);
    backup = std::make_unique<BackupStore>(AppPaths::dataFolder() + QStringLiteral("/PagelarkBackup.json"));
    database = std::make_unique<AppleBooksDatabase>(*reader, *backup);
    settings = std::make_unique<SettingsManager>(*defaults);
    settings->setAppearanceRaw(appearance);
    copiedStore = std::make_unique<CopiedAnnotationsStore>(*defaults);
    bookPrefs = std::make_unique<BookPreferencesStore>(*defaults);
    theme = std::make_unique<Theme>(false);
    folderGrant = std::make_unique<FolderAccess>(*folderAccess);
    saveLocation = std::make_unique<SaveLocation>(*defaults);
    httpClient = std::make_unique<HttpClient>();
    metadataCache = std::make_unique<MetadataCacheStore>(profile.filePath(QStringLiteral("MetadataCache.json")));
}

TestServices::~TestServices()
{
    // Both waits run before any unique_ptr member is destroyed.
    if (database)
        database->waitForBackgroundWork();
    if (backup)
        backup->waitUntilIdle();
}

AppServices TestServices::services()
{
    // Raw pointers into the members; they are valid only while this TestServices exists.
    return { theme.get(), settings.get(), copiedStore.get(), bookPrefs.get(), database.get(), folderGrant.get(),
        saveLocation.get(), httpClient.get(), backup.get(), metadataCache.get() };
}

AppUnderTest::AppUnderTest(const QString& grantedFolder, const QString& appearance, const QByteArray& preferencesFile)
    : TestServices(grantedFolder, appearance, preferencesFile)
{
    // The engine is made after the base class, so every service exists before exposeServices hands
    // it to QML.
    engine = std::make_unique<QQmlApplicationEngine>();
    exposeServices(*engine, services());
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Pagelark/MainWindow.qml")));
    // If loading fails there is no root object and m_window stays null; tests check window() for
    // that.
    if (!engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    if (m_window) {
        // A window that never becomes active is a non-fatal failure; the test still runs.
        EXPECT_TRUE(showActive(m_window));
    }
}

AppUnderTest::~AppUnderTest()
{
    // The engine, and with it the window, goes before the TestServices base whose objects the QML
    // uses.
    engine.reset();
}

QObject* AppUnderTest::findObject(const QString& objectName) const
{
    return m_window->findChild<QObject*>(objectName);
}

namespace {

// Delegates, repeated items and menu entries are only reachable through the visual tree.
QQuickItem* findShown(QQuickItem* item, const QString& objectName)
{
    // A hidden item hides its whole subtree, so the search does not descend into it.
    if (!item || !item->isVisible())
        return nullptr;
    // A zero-size match is passed over but its children are still searched, e.g. a 0×40 item of
    // that name does not count.
    if (item->objectName() == objectName && item->width() > 0 && item->height() > 0)
        return item;
    // Depth-first in childItems order, so the first shown match in that order wins.
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findShown(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem* AppUnderTest::findVisible(const QString& objectName) const
{
    return findShown(m_window->contentItem(), objectName);
}

void AppUnderTest::click(QQuickItem* item)
{
    if (!item)
        return;
    // Mapped to scene coordinates because the click goes to the window: an item 100×30 at scene
    // (10,20) is clicked at (60,35).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
}

void AppUnderTest::typeText(QQuickItem* item, const QString& text)
{
    click(item);
    // Each character is sent as its Latin-1 code, so only Latin-1 text types as written.
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
    settle();
}

void AppUnderTest::chooseMenuEntry(const QString& buttonName, const QString& entryName)
{
    // Clicking the button opens its menu; the short wait lets the popup appear before polling.
    click(find(buttonName));
    QTest::qWait(50);
    QQuickItem* entry = nullptr;
    (void)QTest::qWaitFor([&] { return (entry = findVisible(entryName)) != nullptr; }, 2000);
    click(entry);
}

bool AppUnderTest::waitUntilLoaded(int timeoutMs)
{
    // settle() runs only if loading finished in time; the comma expression then yields true.
    return QTest::qWaitFor([&] { return !database->isLoading(); }, timeoutMs) && (settle(), true);
}

void AppUnderTest::settle()
{
    // Three rounds of event processing with 20 ms waits, about 60 ms in all, let chained bindings
    // and a frame pass.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

std::unique_ptr<AppUnderTest> appOnSmallLibrary(const QString& documents, const QString& appearance)
{
    // The library is written before the app starts, so the first load sees it.
    writeSmallLibrary(documents);
    auto app = std::make_unique<AppUnderTest>(documents, appearance);
    // Three is the number of books writeSmallLibrary adds; after 5 s the wait fails the test
    // non-fatally.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->database->books().size() == 3; }, 5000));
    app->settle();
    return app;
}

void AppUnderTest::screenshot(const QString& name)
{
    // Settles first so the image shows the latest state.
    settle();
    saveScreenshot(m_window, name);
}

} // namespace pagelark::test
