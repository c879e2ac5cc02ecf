/*
 * Opens the settings window's Database tab over a LibraryRig, which provides the library store,
 * the backup, the copied marks, the metadata cache and the settings. Environment variables point
 * both metadata lookups at a loopback server, whose answer and delay each test sets through
 * atomics. File URLs meant for the desktop are caught by UrlCatcher, so "show" actions can be
 * checked without a file manager. Tests click items by object name, then check texts, enablement,
 * popups and the stores behind them. A subclass swaps in a backup path that cannot be written, to
 * show the failure status.
 */
#include "gui_harness.h"
#include "library_rig.h"
#include "sheet_harness.h"
#include "support/loopback_http_server.h"

#include "app/database_settings_model.h"
#include "app/save_location.h"
#include "backup/backup_file.h"
#include "platform/http_client.h"

#include <QDesktopServices>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pagelark::test {
namespace {

// Receives what would have gone to the desktop's URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every file URL handed to the desktop, in the order it was opened.
    QList<QUrl> urls;
public slots:
    // Must be a slot: QDesktopServices::setUrlHandler calls the handler by method name through the
    // meta-object system, which is also why this file includes its own moc output.
    void openUrl(const QUrl& url) { urls << url; }
};

class DatabaseTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No file manager on the bus: showing a file falls back to opening its folder.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        // Both metadata services are pointed at the loopback server before the rig and the window
        // are created.
        qputenv("PAGELARK_GOOGLE_BOOKS_URL", server.url().toString().toUtf8());
        qputenv("PAGELARK_OPEN_LIBRARY_URL", server.url().toString().toUtf8());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
        server.setHandler([this](const HttpRequest&) {
            // Each request gets the answer chosen at that moment. Unavailable is a 503 with an
            // empty JSON body, volume is one item with only a publisher, and anything else is a
            // 404. The same delay applies to all of them.
            HttpResponse response = answer == Answer::unavailable ? HttpResponse::json("{}", 503)
                : answer == Answer::volume
                ? HttpResponse::json(R"({"items": [{"volumeInfo": {"publisher": "Online House"}}]})")
                : HttpResponse::notFound();
            response.delayMs = delayMs;
            return response;
        });
        // backupPath() is virtual and called from SetUp, not the constructor, so the subclass
        // override takes effect.
        rig = std::make_unique<LibraryRig>(backupPath());
        // SaveLocation works from the rig's defaults, so the rig must exist first.
        saveLocation = std::make_unique<SaveLocation>(rig->defaults);
        exposeServices(engine, { .theme = &theme, .saveLocation = saveLocation.get(), .httpClient = &client });
    }
    void TearDown() override
    {
        delete window;
        // The handler and environment variables are removed so that later tests see the normal
        // setup.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qunsetenv("PAGELARK_GOOGLE_BOOKS_URL");
        qunsetenv("PAGELARK_OPEN_LIBRARY_URL");
    }
    // The default backup path, overridden by the unwritable-backup fixture.
    virtual QString backupPath() { return {}; }

    void openWindow()
    {
        window = createView(engine, QStringLiteral("SettingsWindow.qml"),
            { { QStringLiteral("settings"), QVariant::fromValue<QObject*>(&rig->settings) },
                { QStringLiteral("database"), QVariant::fromValue<QObject*>(&rig->database) },
                { QStringLiteral("copiedStore"), QVariant::fromValue<QObject*>(&rig->copied) },
                { QStringLiteral("backupStore"), QVariant::fromValue<QObject*>(&rig->backup) },
                { QStringLiteral("metadataCache"), QVariant::fromValue<QObject*>(&rig->cache) } });
        ASSERT_NE(window, nullptr);
        click(item("databaseTab"));
    }
    QQuickItem* item(const char* name) { return findItem(window, QString::fromLatin1(name), true); }
    QString text(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    bool popupOpen(const char* name)
    {
        QObject* popup = findObject(window, QString::fromLatin1(name));
        return popup && popup->property("opened").toBool();
    }
    bool enabled(const char* name) { return item(name) && item(name)->isEnabled(); }
    void choose(const char* picker, const QString& entry) { test::choose(item(picker), entry); }
    // Three books with 3, 1 and 2 annotations (6 in all), plus annotations under an asset with no
    // book. The summary therefore counts 3 books and 6 annotations. A reload that keeps orphans
    // finds a fourth book.
    void threeBooksAndAnOrphan()
    {
        rig->addBook(QStringLiteral("A"), QStringLiteral("Walden"), { 2, 2, 3 });
        rig->addBook(QStringLiteral("B"), QStringLiteral("Emma"), { 2 });
        rig->addBook(QStringLiteral("C"), QStringLiteral("Middlemarch"), { 1, 2 });
        rig->addAnnotations(QStringLiteral("ORPHAN"), { 2 });
    }

    LoopbackHttpServer server;
    HttpClient client;
    std::atomic<int> delayMs = 0;
    enum class Answer { notFound, unavailable, volume };
    std::atomic<Answer> answer = Answer::notFound;
    UrlCatcher catcher;
    std::unique_ptr<LibraryRig> rig;
    std::unique_ptr<SaveLocation> saveLocation;
    Theme theme { false };
    QQmlApplicationEngine engine;
    QObject* window = nullptr;
};

TEST_F(DatabaseTab, backupStatusActionsAndTheirEnablement)
{
    openWindow();
    // Before any load, Save As is disabled while Back Up Now is enabled.
    EXPECT_EQ(text("backupSummary"), QStringLiteral("0 books \u00b7 0 annotations"));
    EXPECT_EQ(text("lastBackedUp"), "Not backed up yet");
    EXPECT_FALSE(enabled("saveBackupAsButton"));
    EXPECT_TRUE(enabled("backUpNowButton"));
    EXPECT_EQ(text("showBackupButton"), "Show in File Manager");

    threeBooksAndAnOrphan();
    rig->load();
    EXPECT_EQ(text("backupSummary"), QStringLiteral("3 books \u00b7 6 annotations"));
    // The last-backup text follows the date-format setting, and switching to Relative changes it
    // at once.
    EXPECT_EQ(text("lastBackedUp"), "Last backed up " + rig->settings.formatDate(rig->backup.lastBackupDate()));
    EXPECT_TRUE(enabled("saveBackupAsButton"));
    rig->settings.setDateFormatRaw(QStringLiteral("Relative"));
    EXPECT_EQ(text("lastBackedUp"), "Last backed up " + rig->settings.formatDate(rig->backup.lastBackupDate()));

    // "Back Up Now" merges what is loaded; on the Backup source it is disabled.
    click(item("backUpNowButton"));
    rig->backup.waitUntilIdle();
    // Back Up Now stores the three loaded books. The orphan's annotations are not counted as a
    // book here.
    EXPECT_EQ(rig->backup.bookCount(), 3);
    choose("dataSourcePicker", QStringLiteral("Backup"));
    EXPECT_EQ(rig->database.dataSource(), AnnotationDataSource::Backup);
    EXPECT_TRUE(waitFor([&] { return !rig->database.isLoading(); }));
    // Disabled on the Backup source, so the backup cannot be merged back into itself.
    EXPECT_FALSE(enabled("backUpNowButton"));
    choose("dataSourcePicker", QStringLiteral("Apple Books"));
    EXPECT_TRUE(enabled("backUpNowButton"));

    // Showing the backup file opens its folder when no file manager answers on the bus.
    click(item("showBackupButton"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // With no file manager on the bus, the backup file's folder is opened instead of the file.
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QFileInfo(rig->backup.backupFileURL()).absolutePath()));

    // "Save Backup As…" proposes a dated name, says what it is for, and copies the file to the
    // name the user types.
    saveLocation->remember(rig->profile.filePath(QStringLiteral("x")));
    click(item("saveBackupAsButton"));
    QObject* dialog = findObject(window, QStringLiteral("saveBackupDialog"));
    ASSERT_TRUE(waitFor([&] { return dialog->property("visible").toBool(); }, 3000));
    EXPECT_EQ(dialog->property("title").toString(), "Save Backup");
    // The proposed name carries today's date in yyyy-MM-dd form.
    const QString name = "PagelarkBackup-" + QDate::currentDate().toString("yyyy-MM-dd") + ".json";
    EXPECT_EQ(dialog->property("selectedFile").toUrl().fileName(), name);
    QQuickItem* message = nullptr;
    ASSERT_TRUE(waitFor([&] { return (message = item("saveBackupDialogMessage")) != nullptr; }, 2000));
    EXPECT_EQ(message->property("text").toString(),
        QStringLiteral("Choose where to save a copy of your highlights and notes backup."));
    saveScreenshot(windowOf(window), QStringLiteral("save-dialog-backup"));
    // The typed name has no extension. The file is expected to appear as "backup copy.json" with
    // the same bytes as the backup.
    typeSaveName(windowOf(window), QStringLiteral("backup copy"));
    EXPECT_TRUE(waitFor([&] { return !dialog->property("visible").toBool(); }, 2000));
    QFile copy(rig->profile.filePath(QStringLiteral("backup copy.json")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(rig->backup.backupFileURL());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_FALSE(popupOpen("backupErrorAlert"));
    saveScreenshot(windowOf(window), QStringLiteral("settings-database-light"));
    theme.setAppearance(QStringLiteral("Dark"));
    QTest::qWait(50);
    saveScreenshot(windowOf(window), QStringLiteral("settings-database-dark"));
}

TEST_F(DatabaseTab, countsWhatAppleBooksRemovedAndMergesASavedBackupFile)
{
    threeBooksAndAnOrphan();
    rig->load();
    openWindow();
    EXPECT_EQ(item("removedSummary"), nullptr) << "shown only when something was removed";

    // Deletes annotations straight from the Apple Books file by UUID, then reloads through the
    // store without rewriting the fixture. It waits for two loading changes (start and end) and
    // for backup writes to drain, so the summary reflects the finished load.
    const auto remove = [&](const char* uuids) {
        ASSERT_TRUE(executeSql(rig->fixture.annotationsPath(),
            QStringLiteral("DELETE FROM ZAEANNOTATION WHERE ZANNOTATIONUUID IN (%1)").arg(QLatin1String(uuids))));
        // As Apple Books left it: not written afresh as rig->load() would.
        QSignalSpy changed(&rig->database, &AppleBooksDatabase::isLoadingChanged);
        rig->database.loadLibrary(false);
        ASSERT_TRUE(waitFor([&] { return changed.count() >= 2 && !rig->database.isLoading(); }));
        rig->backup.waitUntilIdle();
    };
    remove("'A-1'");
    EXPECT_EQ(text("removedSummary"), "1 highlight no longer in Apple Books is kept here");
    remove("'A-2', 'A-3', 'C-1'");
    // The removal is cumulative: 1 earlier plus 3 now gives 4, in the plural form.
    EXPECT_EQ(text("removedSummary"), "4 highlights no longer in Apple Books are kept here");
    EXPECT_NE(item("removedSummary"), nullptr);
    saveScreenshot(windowOf(window), QStringLiteral("settings-removed-status"));

    // "Merge Backup File…" opens in the folder last saved into and merges the file chosen there.
    QTemporaryDir saved;
    BackupFile other;
    Book book;
    book.assetId = QStringLiteral("NEW");
    book.title = QStringLiteral("A Book From Elsewhere");
    Annotation kept;
    kept.assetId = book.assetId;
    kept.annotationUuid = QStringLiteral("NEW-1");
    kept.selectedText = QStringLiteral("kept elsewhere");
    kept.type = 2;
    book.annotations = { kept };
    // A separate backup with one new book holding one highlight, written to a temporary folder.
    mergeBooks(other, { book });
    QFile file(saved.filePath(QStringLiteral("elsewhere.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeBackupFile(other));
    file.close();
    // Makes the merge dialog open in that folder, where the one file is the first delegate.
    saveLocation->remember(saved.filePath(QStringLiteral("x")));

    click(item("mergeBackupFileButton"));
    QObject* dialog = findObject(window, QStringLiteral("mergeBackupDialog"));
    ASSERT_TRUE(waitFor([&] { return dialog->property("visible").toBool(); }, 3000));
    EXPECT_EQ(dialog->property("title").toString(), "Merge Backup File");
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (entry = item("fileDialogDelegate0")) != nullptr; }, 3000));
    // Double-clicks inside the first file entry to choose it.
    QTest::mouseDClick(windowOf(window), Qt::LeftButton, Qt::NoModifier, entry->mapToScene(QPointF(20, 8)).toPoint());
    ASSERT_TRUE(waitFor(
        [&] { return text("mergeBackupResult") == "Merged “elsewhere.json”: 1 book and 1 annotation added."; }, 5000))
        << text("mergeBackupResult").toStdString();
    EXPECT_EQ(rig->backup.bookCount(), 4);
    // The merge adds the new book and its highlight: 3 + 1 books and 6 + 1 annotations.
    EXPECT_EQ(text("backupSummary"), QStringLiteral("4 books \u00b7 7 annotations"));
    EXPECT_FALSE(popupOpen("backupErrorAlert"));
    saveScreenshot(windowOf(window), QStringLiteral("settings-merge-backup-file"));

    // A file that is not a backup is refused, and says why.
    QFile junk(saved.filePath(QStringLiteral("elsewhere.json")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a backup");
    junk.close();
    // Calls the model's merge directly with the junk file, bypassing the dialog.
    QMetaObject::invokeMethod(findObject(window, QStringLiteral("databaseSettingsModel")), "mergeBackupFile",
        Q_ARG(QString, junk.fileName()));
    ASSERT_TRUE(waitFor([&] { return popupOpen("backupErrorAlert"); }, 5000));
    QObject* alert = findObject(window, QStringLiteral("backupErrorAlert"));
    EXPECT_EQ(alert->property("title").toString(), "Couldn’t Merge the Backup File");
    EXPECT_TRUE(alert->property("message").toString().contains("is not a Pagelark backup"))
        << alert->property("message").toString().toStdString();
    // The refused file changed nothing: the count is still 7.
    EXPECT_EQ(rig->backup.annotationCount(), 7);
}

TEST_F(DatabaseTab, reloadWithOrphansAsksFirstAndReportsWhenTheLoadHasFinished)
{
    threeBooksAndAnOrphan();
    rig->load();
    openWindow();
    click(item("reloadWithOrphansButton"));
    ASSERT_TRUE(waitFor([&] { return popupOpen("reloadConfirmation"); }, 2000));
    saveScreenshot(windowOf(window), QStringLiteral("settings-reload-confirmation"));
    // Escape is Cancel, Return the reload, as in every confirmation.
    pressKey(windowOf(window), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !popupOpen("reloadConfirmation"); }, 2000));
    EXPECT_FALSE(rig->database.isLoading());
    EXPECT_EQ(rig->database.bookCount(), 3);
    click(item("reloadWithOrphansButton"));
    ASSERT_TRUE(waitFor([&] { return item("alertRejectButton") != nullptr; }, 2000));
    click(item("alertRejectButton"));
    EXPECT_TRUE(waitFor([&] { return !popupOpen("reloadConfirmation"); }, 2000));
    EXPECT_EQ(rig->database.bookCount(), 3);

    click(item("reloadWithOrphansButton"));
    ASSERT_TRUE(waitFor([&] { return popupOpen("reloadConfirmation"); }, 2000));
    pressKey(windowOf(window), Qt::Key_Return);
    // Confirming reloads with the orphan included, giving 4 books.
    EXPECT_TRUE(waitFor([&] { return rig->database.bookCount() == 4; }));
    ASSERT_TRUE(waitFor([&] { return item("reloadSuccess") != nullptr; }, 3000));
    // The orphan's book is the one reported as having missing data.
    EXPECT_EQ(text("reloadSuccessMessage"), "Loaded 4 books (1 with missing data)");
}

TEST_F(DatabaseTab, scrollsDownToItsLastControl)
{
    threeBooksAndAnOrphan();
    rig->load();
    openWindow();
    QQuickItem* last = item("reloadWithOrphansButton");
    ASSERT_NE(last, nullptr);
    QQuickItem* view = last->parentItem();
    // Walks up from the last button to the enclosing Flickable that scrolls the tab.
    while (view && !view->inherits("QQuickFlickable"))
        view = view->parentItem();
    ASSERT_NE(view, nullptr);
    // Scrolled to the end (as far as the flickable lets it rest), the tab's last button is in sight.
    const auto* content = view->property("contentItem").value<QQuickItem*>();
    // Scrolls to the end. For example, content 900 high in a 600-high view gives contentY 300, and
    // content shorter than the view gives 0.
    view->setProperty("contentY", std::max(0.0, content->height() - view->height()));
    // Gives the flickable time to settle before positions are measured.
    QTest::qWait(500);
    const QRectF shown = last->mapRectToItem(view, QRectF(0, 0, last->width(), last->height()));
    EXPECT_LE(shown.bottom(), view->height());
}

TEST_F(DatabaseTab, maintenanceActionsReachTheirStores)
{
    threeBooksAndAnOrphan();
    rig->load();
    openWindow();
    rig->copied.setCopied(true, QStringLiteral("A-1"));
    // Clearing removes the mark just set, leaving no copied marks.
    click(item("clearCopiedMarksButton"));
    EXPECT_EQ(rig->copied.count(), 0);

    click(item("hideMissingDataSwitch"));
    EXPECT_TRUE(rig->settings.hideMissingBookData());

    QSignalSpy loading(&rig->database, &AppleBooksDatabase::isLoadingChanged);
    click(item("reapplyColorsButton"));
    // Reapplying colours runs a load, seen as at least two loading changes ending in not loading.
    EXPECT_TRUE(waitFor([&] { return loading.count() >= 2 && !rig->database.isLoading(); }));

    click(item("showCacheButton"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // Showing the cache opens the profile folder.
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(rig->profile.path()));

    click(item("runDiagnosticsSettingsButton"));
    EXPECT_TRUE(waitFor([&] { return item("diagnosticsResults") != nullptr; }, 5000));
}

TEST_F(DatabaseTab, bulkLookupShowsProgressCancelsAndSummarises)
{
    threeBooksAndAnOrphan();
    rig->load();
    openWindow();
    EXPECT_EQ(text("metadataStatus"), "0 books cached");

    // The 400 ms delay keeps the lookups running long enough to see the progress bar and cancel
    // it.
    delayMs = 400;
    click(item("lookUpAllButton"));
    ASSERT_TRUE(waitFor([&] { return item("lookupProgress") != nullptr; }, 2000));
    EXPECT_EQ(item("lookUpAllButton"), nullptr);
    // Progress counts only the 3 books; the orphan's annotations are not looked up.
    EXPECT_EQ(text("lookupProgressText"), QStringLiteral("Looking up 0 of 3 books…"));
    EXPECT_EQ(item("lookupProgress")->property("to").toDouble(), 3.0);
    saveScreenshot(windowOf(window), QStringLiteral("settings-metadata-lookup"));
    click(item("cancelLookupButton"));
    ASSERT_TRUE(waitFor([&] { return item("metadataStatus") != nullptr; }, 10000));
    EXPECT_EQ(text("metadataStatus"), "Cancelled after 3 of 3 books"); // the three in flight still count

    delayMs = 0;
    click(item("lookUpAllButton"));
    ASSERT_TRUE(waitFor(
        [&] { return item("metadataStatus") != nullptr && text("metadataStatus").startsWith("Found"); }, 10000));
    // Without a delay the server's 404 answers finish every lookup with nothing found.
    EXPECT_EQ(text("metadataStatus"), "Found metadata for 0 of 3 books");
}

TEST_F(DatabaseTab, failedLookupsAreShownAndBooksWithoutMetadataCanBeRetried)
{
    threeBooksAndAnOrphan();
    rig->load();
    openWindow();
    // Clicks a lookup button and waits for the finished summary. The cancelled form starts
    // differently and would not match.
    const auto lookUp = [&](const char* button) {
        click(item(button));
        return waitFor(
            [&] { return item("metadataStatus") != nullptr && text("metadataStatus").startsWith("Found"); }, 10000);
    };
    EXPECT_TRUE(enabled("retryMissingButton"));

    answer = Answer::unavailable;
    ASSERT_TRUE(lookUp("lookUpAllButton"));
    // A 503 counts as a failed lookup, not "nothing found". The service and the server's status
    // are named, and nothing is cached.
    EXPECT_EQ(text("metadataStatus"),
        "Found metadata for 0 of 3 books; 3 could not be looked up. Google Books: The server answered 503 Service "
        "Unavailable.");
    saveScreenshot(windowOf(window), QStringLiteral("settings-metadata-lookup-failed"));
    rig->cache.waitUntilIdle();
    EXPECT_EQ(rig->cache.count(), 0);

    // Answered "nothing found": remembered, and a plain run does not ask again.
    answer = Answer::notFound;
    ASSERT_TRUE(lookUp("lookUpAllButton"));
    EXPECT_EQ(text("metadataStatus"), "Found metadata for 0 of 3 books");
    answer = Answer::volume;
    server.clearRequests();
    ASSERT_TRUE(lookUp("lookUpAllButton"));
    // The 404 answers were cached as nothing found. The plain run therefore sends no requests,
    // even though the server now has a volume to give.
    EXPECT_EQ(text("metadataStatus"), "Found metadata for 0 of 3 books");
    EXPECT_TRUE(server.requests().isEmpty());

    // Retrying books without metadata asks again for all three, and each gets the volume.
    ASSERT_TRUE(lookUp("retryMissingButton"));
    EXPECT_EQ(text("metadataStatus"), "Found metadata for 3 of 3 books");
    EXPECT_EQ(server.requests().size(), 3);
}

// A backup file that cannot be written shows why in the status, until a save succeeds.
class DatabaseTabUnwritableBackup : public DatabaseTab {
protected:
    // Creates a regular file named not-a-folder and places the backup path inside it. The backup's
    // folder is then a file and cannot be written.
    QString backupPath() override
    {
        blocker = std::make_unique<QTemporaryDir>();
        QFile file(blocker->filePath(QStringLiteral("not-a-folder")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return blocker->filePath(QStringLiteral("not-a-folder/PagelarkBackup.json"));
    }
    // Kept as a member so the temporary folder and its blocking file last for the whole test.
    std::unique_ptr<QTemporaryDir> blocker;
};

TEST_F(DatabaseTabUnwritableBackup, showsTheLastSaveFailure)
{
    threeBooksAndAnOrphan();
    rig->load();
    openWindow();
    // Loading writes a backup, which fails here and leaves an error for the status line to show.
    ASSERT_FALSE(rig->backup.lastSaveError().isEmpty());
    EXPECT_EQ(text("backupFailure"), "Last backup failed: " + rig->backup.lastSaveError());
    saveScreenshot(windowOf(window), QStringLiteral("settings-database-backup-failed"));
}

} // namespace
} // namespace pagelark::test

#include "database_settings_tests.moc"
