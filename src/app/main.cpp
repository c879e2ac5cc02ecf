/*
 * Starts the application. It reads the command line, chooses the sample profile or a data folder,
 * and builds the services on main's stack in the order they depend on each other. It hands them to
 * the QML engine, loads the main window, optionally attaches the timing probes, and runs the event
 * loop. The services live until app.exec returns, so the references QML holds stay valid. Bad
 * arguments exit with 2; a missing sample library or window exits with 1.
 */
#include "app/app_log.h"
#include "app/app_services.h"
#include "app/folder_access.h"
#include "app/frame_probe.h"
#include "app/key_frame_probe.h"
#include "app/save_location.h"
#include "app/theme.h"
#include "backup/backup_store.h"
#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "metadata/metadata_cache_store.h"
#include "platform/app_paths.h"
#include "platform/http_client.h"
#include "platform/install_layout.h"
#include "platform/user_defaults.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

// Imports the statically linked QML module so the engine can resolve the Pagelark types.
Q_IMPORT_QML_PLUGIN(PagelarkPlugin)

using namespace pagelark;

namespace {

// The bundled sample library: in the installation's data folder, else in the build tree.
QString sampleLibraryFolder()
{
    // Tried in order: beside the executable, then the installation's data folder, then the build
    // tree. The first that has a Documents subfolder wins.
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/sample-library"),
        InstallLayout::dataFolder() + QStringLiteral("/sample-library"),
        QStringLiteral(PAGELARK_BUILD_SAMPLE_LIBRARY),
    };
    for (const QString& folder : candidates) {
        if (QFileInfo(folder + QStringLiteral("/Documents")).isDir())
            return QDir(folder).absolutePath();
    }
    // An empty result makes main print where to get the sample and exit with 1.
    return QString();
}

} // namespace

int main(int argc, char* argv[])
{
    // Started first, so FrameProbe measures from process start, engine loading included.
    QElapsedTimer sinceStart;
    sinceStart.start();

#ifdef Q_OS_LINUX
    // Without any display the window system plugin would abort; run offscreen instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // This must happen before QGuiApplication is constructed, since that is where the platform
        // plugin is chosen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QTextStream(stderr) << QCoreApplication::translate(
            "main", "No display found: running offscreen (QT_QPA_PLATFORM=offscreen).")
                            << '\n';
    }
#endif

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pagelark"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pagelark"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PAGELARK_VERSION));
    // The desktop entry's name: docks, task switchers and Wayland compositors match windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral(PAGELARK_APP_ID));
    // The resource path is built by joining string literals around PAGELARK_APP_ID.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/" PAGELARK_APP_ID ".svg")));
    const QStringList translations
        = InstallLayout::loadTranslations({ InstallLayout::translationsFolder(), QStringLiteral(":/i18n") });
    qCDebug(lcApp) << "Translations loaded:" << translations;
    // The style has to be set before the engine loads any QML.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Browse your Apple Books highlights and notes."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption sampleOption(QStringLiteral("sample"),
        QCoreApplication::translate(
            "main", "Open the bundled sample library, with its own settings, backup and cache."));
    const QCommandLineOption dataFolderOption(QStringLiteral("data-folder"),
        QCoreApplication::translate("main", "Read the Apple Books databases below <folder> for this run."),
        QCoreApplication::translate("main", "folder"));
    const QCommandLineOption quitOption(QStringLiteral("quit-after-first-frame"),
        QCoreApplication::translate("main", "Print the time to the first frame showing the library, then quit."));
    const QCommandLineOption selectLargestOption(QStringLiteral("select-largest-book"),
        QCoreApplication::translate("main", "With --quit-after-first-frame: also time showing the largest book."));
    const QCommandLineOption keysOption(QStringLiteral("time-keys"),
        QCoreApplication::translate("main",
            "Time key to frame for <task> (pane-search, pane-sort or sidebar-search), print the figures, then quit."),
        QCoreApplication::translate("main", "task"));
    parser.addOptions({ sampleOption, dataFolderOption, quitOption, selectLargestOption, keysOption });
    // --help and --version are answered here, and the process exits.
    parser.process(app);

    std::optional<KeyFrameProbe::Task> keysTask;
    if (parser.isSet(keysOption)) {
        // An unknown task name stops the run with 2 before any window or database exists.
        keysTask = KeyFrameProbe::taskNamed(parser.value(keysOption));
        if (!keysTask) {
            QTextStream(stderr) << QCoreApplication::translate("main", "Unknown task: %1").arg(parser.value(keysOption))
                                << '\n';
            return 2;
        }
    }

    QString sampleDocuments;
    if (parser.isSet(sampleOption)) {
        const QString sample = sampleLibraryFolder();
        if (sample.isEmpty()) {
            QTextStream(stderr) << QCoreApplication::translate("main",
                "No sample library found: it is installed with Pagelark; in a build folder, build it with "
                "\"cmake --build --preset default --target sample_library\".")
                                << '\n';
            return 1;
        }
        sampleDocuments = sample + QStringLiteral("/Documents");
        // If there is no generic data location, the home folder is used instead.
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath();
        // This is set before the first AppPaths lookup below, so the sample's settings, backup and
        // cache stay apart from the user's own.
        AppPaths::setProfileFolder(base + QStringLiteral("/Pagelark/Sample Profile"));
    }

    UserDefaults defaults(AppPaths::userDefaultsFile());
    // Before anything else reads the defaults.
    SettingsManager::migrateLegacyPreferences(defaults);

    DataFolderAccess folderAccess(defaults);
    if (!sampleDocuments.isEmpty())
        folderAccess.saveDataFolderBookmark(sampleDocuments);
    if (parser.isSet(dataFolderOption)) {
        const QString folder = QDir(parser.value(dataFolderOption)).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            QTextStream(stderr) << QCoreApplication::translate("main", "Not a folder: %1").arg(folder) << '\n';
            return 2;
        }
        // A relative argument has already been made absolute; this folder applies to this run
        // only.
        folderAccess.setFolderForThisRun(folder);
    }
    qCInfo(lcApp) << "Profile folder" << AppPaths::profileFolder() << "Apple Books folder"
                  << folderAccess.resolveDataFolder().value_or(QStringLiteral("(none granted)"));
    AppleBooksReader reader(folderAccess);
    // The two file-backed stores; the command line's context reaches the same files.
    BackupStore& backup = BackupStore::shared();
    MetadataCacheStore& metadataCache = MetadataCacheStore::shared();
    AppleBooksDatabase database(reader, backup);
    SettingsManager settings(defaults);
    // The starting value is set here; the connection below keeps it in step with later changes.
    database.setFollowsChanges(settings.followAppleBooksChanges());
    QObject::connect(&settings, &SettingsManager::followAppleBooksChangesChanged, &database,
        [&] { database.setFollowsChanges(settings.followAppleBooksChanges()); });
    CopiedAnnotationsStore copiedStore(defaults);
    BookPreferencesStore bookPrefs(defaults);
    Theme theme(Theme::desktopPrefersDark());
    // The second argument says whether the folder came from the command line.
    FolderAccess folderGrant(folderAccess, parser.isSet(dataFolderOption));
    SaveLocation saveLocation(defaults);
    HttpClient httpClient;

    // The load starts before the engine exists, so the window and the load proceed together.
    if (folderGrant.hasGrant())
        database.loadLibraryNow(); // the window, built meanwhile, finds it loading and waits
    QQmlApplicationEngine engine;
    // Every service is passed by address and lives on main's stack until main returns.
    exposeServices(engine,
        { &theme, &settings, &copiedStore, &bookPrefs, &database, &folderGrant, &saveLocation, &httpClient, &backup,
            &metadataCache });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Pagelark/MainWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        qCCritical(lcApp) << "The main window could not be created";
        return 1;
    }
    // The first root object must be a QQuickWindow, or the program exits with 1 without a message.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    std::unique_ptr<FrameProbe> probe;
    // The probes are created after the window and before it is shown, so they see its first
    // frames; both can run in the same session.
    if (parser.isSet(quitOption))
        probe = std::make_unique<FrameProbe>(*window, database, sinceStart, parser.isSet(selectLargestOption));
    std::unique_ptr<KeyFrameProbe> keysProbe;
    if (keysTask)
        keysProbe = std::make_unique<KeyFrameProbe>(*window, database, *keysTask);
    window->show();
    // A probe ends the event loop with QCoreApplication::exit when it is done.
    return app.exec();
}
