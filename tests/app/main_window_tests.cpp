/*
 * Starts the whole app window in various states and checks what it shows. These include the folder
 * dialog on a first launch with no grant, and the error view with its actions for a missing or
 * unreadable database and for an empty backup. Other tests cover the alert for unreadable
 * preferences, the loading view against a reload behind the list, sidebar search, genre filter,
 * sort and arrow keys, and every card kind and colour in both schemes. DatabaseLock holds a load
 * back so that its running state stays on screen long enough to check. Each test owns a temporary
 * Documents folder and takes screenshots at named points.
 */
#include "gui_harness.h"

#include "browse/browse_options.h"
#include "library_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace pagelark::test {
namespace {

// Holds an exclusive lock on a WAL database, so a reader waits in its busy handler until the lock
// goes: the window can be looked at while a load is running.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        // A WAL database is read without taking locks (and checked for changes instead), so the
        // lock that holds a load back is one on a rollback-journal database.
        m_ok = sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                   nullptr, nullptr, nullptr)
            == SQLITE_OK;
    }
    ~DatabaseLock() { release(); }
    // True only while the statements succeeded and the connection is still open, so it turns false
    // after release.
    bool held() const { return m_ok && m_db; }
    // Closing the connection ends the open transaction and drops the lock, so a load waiting in
    // its busy handler can go on.
    void release()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_ok = false;
};

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir data;
    QString documents() const { return data.filePath(QStringLiteral("Documents")); }
};

TEST_F(MainWindowTest, firstLaunchWithoutGrantAsksForTheFolderThenLoadsWhateverTheUserChose)
{
    AppUnderTest app;
    ASSERT_NE(app.window(), nullptr);
    QObject* dialog = app.findObject(QStringLiteral("folderDialog"));
    ASSERT_NE(dialog, nullptr);
    // The dialog is not shown at once but opens shortly after, with no load running and no error
    // set.
    EXPECT_FALSE(prop(dialog, "visible").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return prop(dialog, "visible").toBool(); }, 2000));
    EXPECT_EQ(prop(dialog, "title").toString(), QStringLiteral("Choose Apple Books Data Folder"));
    EXPECT_FALSE(app.database->isLoading());
    EXPECT_TRUE(app.database->errorMessage().isEmpty());

    // Rejecting leaves no folder, and the load that follows fails with "Books database not found."
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.database->errorMessage().isEmpty(); }, 5000));
    app.settle();
    QQuickItem* errorView = app.find(QStringLiteral("errorView"));
    ASSERT_NE(errorView, nullptr);
    EXPECT_TRUE(errorView->isVisible());
    EXPECT_EQ(prop(app.find(QStringLiteral("errorMessageText")), "text").toString(),
        QStringLiteral("Books database not found."));
    app.screenshot(QStringLiteral("error-no-database"));

    // The error view's two ways out: choose a folder (which then loads it), and retry.
    writeSmallLibrary(documents());
    app.click(app.find(QStringLiteral("chooseFolderButton")));
    ASSERT_TRUE(prop(dialog, "visible").toBool());
    // The folder is set on the dialog and accept is invoked directly, without browsing in the
    // dialog.
    dialog->setProperty("selectedFolder", QUrl::fromLocalFile(documents()));
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().size() == 3; }, 5000));
    app.settle();
    // Accepting the dialog stores a grant, and the loaded list replaces the error view.
    EXPECT_TRUE(app.folderAccess->hasGrant());
    EXPECT_TRUE(app.find(QStringLiteral("librarySidebar"))->isVisible());
    EXPECT_FALSE(errorView->isVisible());

    // Menu bar entries are found by an object name made of "menuBarItem:" and the menu's title.
    QQuickItem* fileAccess = app.findVisible(QStringLiteral("menuBarItem:File Access"));
    ASSERT_NE(fileAccess, nullptr);
    app.click(fileAccess);
    app.settle();
    EXPECT_NE(app.findVisible(QStringLiteral("chooseFolderActionItem")), nullptr);
    app.screenshot(QStringLiteral("file-access-menu"));
    // Escape closes the open menu before the shortcut below is sent to the window.
    QTest::keyClick(app.window(), Qt::Key_Escape);
    app.settle();

    // The menu command stores another folder but leaves the list as it is.
    QTest::keyClick(app.window(), Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    app.settle();
    ASSERT_TRUE(prop(dialog, "visible").toBool());
    QTemporaryDir other;
    dialog->setProperty("selectedFolder", QUrl::fromLocalFile(other.path()));
    QMetaObject::invokeMethod(dialog, "accept");
    app.settle();
    // The new, empty folder is now what resolves as the data folder, yet no load starts and the
    // three books stay listed.
    EXPECT_EQ(app.folderAccess->resolveDataFolder(), std::optional(other.path()));
    EXPECT_FALSE(app.database->isLoading());
    EXPECT_EQ(app.database->books().size(), 3);
}

TEST_F(MainWindowTest, unreadableDataFolderShowsTheErrorWithBothActionsAndAnEmptyBackupShowsItsNotice)
{
    QDir().mkpath(documents() + QStringLiteral("/BKLibrary"));
    QDir().mkpath(documents() + QStringLiteral("/AEAnnotation"));
    // Both database files sit at the names the reader looks for but hold 4096 bytes of 'x', so
    // they are found and then cannot be read as SQLite.
    for (const QString& file : { QStringLiteral("/BKLibrary/BKLibrary-1-0.sqlite"),
             QStringLiteral("/AEAnnotation/AEAnnotation_v10312011_1727_local.sqlite") }) {
        QFile junk(documents() + file);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    AppUnderTest app(documents());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.database->errorMessage().isEmpty(); }, 5000));
    app.settle();
    EXPECT_TRUE(app.find(QStringLiteral("errorView"))->isVisible());
    EXPECT_TRUE(app.find(QStringLiteral("tryAgainButton"))->isVisible());
    EXPECT_TRUE(app.find(QStringLiteral("chooseFolderButton"))->isVisible());
    app.screenshot(QStringLiteral("error-unreadable-folder"));

    // Kept so the retry can be shown to fail with the same message.
    const QString firstError = app.database->errorMessage();
    app.click(app.find(QStringLiteral("tryAgainButton")));
    app.settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.database->isLoading(); }, 5000));
    EXPECT_EQ(app.database->errorMessage(), firstError);

    // Segment 1 is the Backup source. No live load has succeeded, so the backup has nothing to
    // list.
    app.click(app.findVisible(QStringLiteral("sourcePickerSegment1")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.database->errorMessage().startsWith(QStringLiteral("The backup is empty")); }, 5000));
    app.settle();
    EXPECT_EQ(prop(app.find(QStringLiteral("errorMessageText")), "text").toString(),
        QStringLiteral("The backup is empty. Load your library from Apple Books at least once to populate it."));
    app.screenshot(QStringLiteral("error-empty-backup"));
}

TEST_F(MainWindowTest, unreadablePreferencesAreKeptAsideAndTheUserIsTold)
{
    writeSmallLibrary(documents());
    // The preferences text is a valid JSON object followed by an "x", so as a whole it does not
    // parse.
    AppUnderTest app(documents(), QStringLiteral("Light"),
        R"({"bookTitleFontSize": 21, "appearance": "Dark"})"
        "x");
    ASSERT_TRUE(app.window());
    QObject* alert = app.findObject(QStringLiteral("preferencesAlert"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop(alert, "visible").toBool(); }, 5000));
    app.settle();
    const QString message = prop(alert, "message").toString();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Your preferences could not be read, so Pagelark started from its default settings.")))
        << message.toStdString();
    // The message names the file the unreadable preferences were set aside in.
    EXPECT_TRUE(message.contains(QStringLiteral("com.pagelark.Pagelark.unreadable-"))) << message.toStdString();
    // The default font size shows that the 21 in the unreadable text was not applied.
    EXPECT_EQ(app.settings->bookTitleFontSize(), SettingsManager::defaultBookTitleFontSize);
    app.screenshot(QStringLiteral("alert-preferences-reset"));
}

TEST_F(MainWindowTest, loadingViewOnlyWithoutBooksAndTheBackupSourceListsWhatLiveLoadsSaved)
{
    writeSmallLibrary(documents());
    // The first *.sqlite file in BKLibrary, in the order QDir lists them.
    const QString libraryDb = documents() + QStringLiteral("/BKLibrary/")
        + QDir(documents() + QStringLiteral("/BKLibrary")).entryList({ QStringLiteral("*.sqlite") }).value(0);

    // The lock is taken before the app starts, so its first load blocks and the loading view stays
    // up.
    auto lock = std::make_unique<DatabaseLock>(libraryDb);
    ASSERT_TRUE(lock->held());
    AppUnderTest app(documents());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->isLoading(); }, 2000));
    app.settle();
    QQuickItem* loading = app.find(QStringLiteral("loadingView"));
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_FALSE(app.find(QStringLiteral("librarySidebar"))->isVisible());
    // Destroying the lock closes its connection and lets the blocked load finish.
    lock.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().size() == 3; }, 5000));
    app.settle();
    EXPECT_FALSE(loading->isVisible());

    // A reload with books on screen keeps them there while it runs.
    lock = std::make_unique<DatabaseLock>(libraryDb);
    ASSERT_TRUE(lock->held());
    app.click(app.find(QStringLiteral("refreshButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->isLoading(); }, 2000));
    app.settle();
    // With books already listed, a running load keeps the sidebar and its three rows instead of
    // showing the loading view.
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(app.find(QStringLiteral("librarySidebar"))->isVisible());
    EXPECT_EQ(prop(app.find(QStringLiteral("bookList")), "count").toInt(), 3);
    lock.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.database->isLoading(); }, 5000));

    // The live loads fed the backup; switching the source lists the same books from it.
    app.click(app.findVisible(QStringLiteral("sourcePickerSegment1")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.database->dataSource() == AnnotationDataSource::Backup && !app.database->isLoading(); },
        5000));
    app.settle();
    EXPECT_TRUE(app.database->errorMessage().isEmpty());
    EXPECT_EQ(prop(app.find(QStringLiteral("bookList")), "count").toInt(), 3);
    // The refresh button's help text names the source it reloads from.
    EXPECT_EQ(prop(app.find(QStringLiteral("refreshButton")), "help").toString(),
        QStringLiteral("Reload the library from Backup"));
}

TEST_F(MainWindowTest, sidebarSearchGenreSortAndKeyboardNarrowAndMove)
{
    writeSmallLibrary(documents());
    AppUnderTest app(documents());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().size() == 3; }, 5000));
    app.settle();
    auto* list = app.find(QStringLiteral("bookList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(prop(list, "count").toInt(), 3);

    // Refresh reloads while the list stays on screen.
    const auto before = app.database->books().constFirst().id;
    app.click(app.find(QStringLiteral("refreshButton")));
    EXPECT_TRUE(app.find(QStringLiteral("librarySidebar"))->isVisible());
    EXPECT_FALSE(app.find(QStringLiteral("loadingView"))->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().constFirst().id != before; }, 5000));
    app.settle();
    EXPECT_EQ(prop(list, "count").toInt(), 3);
    // After the reload, no book is selected.
    EXPECT_TRUE(app.find(QStringLiteral("noBookSelected"))->isVisible());
    app.screenshot(QStringLiteral("library-light"));

    // The search matches the author as well, in any case: "thoreau" leaves only Walden.
    app.typeText(app.find(QStringLiteral("librarySearchInput")), QStringLiteral("thoreau"));
    EXPECT_EQ(prop(list, "count").toInt(), 1);
    app.typeText(app.find(QStringLiteral("librarySearchInput")), QStringLiteral("zzz"));
    EXPECT_EQ(prop(list, "count").toInt(), 0);
    EXPECT_TRUE(app.find(QStringLiteral("libraryEmptyState"))->isVisible());
    app.screenshot(QStringLiteral("library-no-matches"));
    app.click(app.find(QStringLiteral("librarySearchClear")));
    EXPECT_EQ(prop(list, "count").toInt(), 3);

    // Genre entries: All Genres, Fiction, Philosophy.
    app.chooseMenuEntry(QStringLiteral("genrePopup"), QStringLiteral("genrePopupOption1"));
    EXPECT_EQ(prop(list, "count").toInt(), 1);
    // isActive marks a genre filter other than All Genres.
    EXPECT_TRUE(prop(app.find(QStringLiteral("genrePopup")), "isActive").toBool());
    app.chooseMenuEntry(QStringLiteral("genrePopup"), QStringLiteral("genrePopupOption0"));
    EXPECT_EQ(prop(list, "count").toInt(), 3);

    // The sort menu is opened only for the screenshot, and Escape closes it.
    app.click(app.find(QStringLiteral("sortPopup")));
    app.screenshot(QStringLiteral("library-sort-menu"));
    QTest::keyClick(app.window(), Qt::Key_Escape);
    app.settle();

    // Title (A-Z) is the fifth order.
    app.chooseMenuEntry(QStringLiteral("sortPopup"), QStringLiteral("sortPopupOption4"));
    EXPECT_EQ(prop(app.find(QStringLiteral("sortPopup")), "value").toInt(), int(BookSortOption::Title));
    EXPECT_EQ(prop(app.find(QStringLiteral("sortPopup")), "text").toString(), QStringLiteral("Title (A-Z)"));
    // Under Title (A-Z), Meditations is first.
    EXPECT_EQ(
        prop(app.findVisible(QStringLiteral("bookRow0")), "displayTitle").toString(), QStringLiteral("Meditations"));

    app.click(app.findVisible(QStringLiteral("bookRow0")));
    EXPECT_TRUE(app.find(QStringLiteral("annotationsDetailView"))->isVisible());
    // With a book shown, Down and Up move the selection through the sidebar's order.
    QTest::keyClick(app.window(), Qt::Key_Down);
    app.settle();
    EXPECT_EQ(prop(app.find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Moby-Dick"));
    QTest::keyClick(app.window(), Qt::Key_Up);
    app.settle();
    EXPECT_EQ(prop(app.find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Meditations"));
}

TEST_F(MainWindowTest, sampleLibraryInLightAndDark)
{
    // The bundled demo library, written by the build; the reader only ever reads it.
    AppUnderTest app(QStringLiteral(PAGELARK_SAMPLE_LIBRARY_DIR "/Documents"));
    // The longer wait allows for the sample library, whose book count is not fixed here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.database->books().isEmpty() && !app.database->isLoading(); }, 10000));
    app.settle();
    app.click(app.findVisible(QStringLiteral("bookRow0")));
    EXPECT_TRUE(app.find(QStringLiteral("annotationsDetailView"))->isVisible());
    app.screenshot(QStringLiteral("sample-library-light"));
    // The appearance changes live, with no restart, before the second screenshot.
    app.settings->setAppearanceRaw(QStringLiteral("Dark"));
    app.screenshot(QStringLiteral("sample-library-dark"));
}

TEST_F(MainWindowTest, everyCardKindAndColourInBothSchemes)
{
    writeColourLibrary(documents());
    // The second argument starts the app in the Dark appearance.
    AppUnderTest app(documents(), QStringLiteral("Dark"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().size() == 1; }, 5000));
    // A tall window lets more of the ten cards show in one screenshot.
    app.window()->resize(1280, 1500);
    app.settle();
    app.screenshot(QStringLiteral("library-dark"));
    app.click(app.findVisible(QStringLiteral("bookRow0")));
    // One card for each kind and style that the colour library writes.
    EXPECT_EQ(prop(app.find(QStringLiteral("cardList")), "count").toInt(), 10);
    app.screenshot(QStringLiteral("cards-dark"));

    app.settings->setAppearanceRaw(QStringLiteral("Light"));
    EXPECT_FALSE(app.theme->dark());
    app.screenshot(QStringLiteral("cards-light"));

    // Turning on style codes makes a styleCode label appear on the cards.
    app.settings->setShowStyleCodes(true);
    app.settle();
    EXPECT_TRUE(app.findVisible(QStringLiteral("styleCode")) != nullptr);
    // With style colours off, the screenshot shows kind colours together with the codes.
    app.settings->setUseHighlightStyleColors(false);
    app.screenshot(QStringLiteral("cards-kind-colours-with-style-codes"));

    // Anything but the two exact words follows the desktop (light here).
    app.settings->setAppearanceRaw(QStringLiteral("dark"));
    EXPECT_FALSE(app.theme->dark());
}

} // namespace
} // namespace pagelark::test
