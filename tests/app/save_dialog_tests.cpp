/*
 * Tests how the starting folder for saving is chosen and drives the main window's save dialogs by
 * keyboard and mouse. SaveLocation offers the remembered folder, then home/Documents, then home.
 * ScratchHome points HOME and XDG_CONFIG_HOME at a temporary directory for its lifetime, so the
 * home and Documents folders the code sees belong to the test. Written files are checked by
 * reading them back from disk.
 */
#include "gui_harness.h"
#include "library_fixture.h"
#include "sheet_harness.h"

#include "app/save_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file simply fails a contains
// or equality check.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home folder of the test's own, so the Documents folder is under its control.
class ScratchHome {
public:
    // The previous values are saved first so the destructor can put them back.
    ScratchHome()
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        // The dir member is constructed before the constructor body runs, so its path already
        // exists here.
        qputenv("HOME", dir.path().toUtf8());
        // Any code that reads XDG_CONFIG_HOME writes inside the scratch directory rather than the
        // real user's configuration.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral(".config")).toUtf8());
    }
    ~ScratchHome()
    {
        qputenv("HOME", m_home);
        // An unset variable reads back as empty, so it is unset again instead of being left set to
        // an empty value.
        if (m_config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_config);
    }
    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

    // The directory is removed with its contents when the object is destroyed, after the
    // destructor body has restored the environment.
    QTemporaryDir dir;

private:
    QByteArray m_home;
    QByteArray m_config;
};

// Walks the fallback order: home alone, then home/Documents once it exists, then the folder of a
// remembered file, and back to Documents once that folder is deleted.
TEST(SaveLocation, startsInTheLastFolderUsedElseDocumentsElseHome)
{
    ScratchHome home;
    TempProfile profile;
    UserDefaults defaults(profile.filePath(QStringLiteral("prefs.json")));
    SaveLocation location(defaults);
    // There is no Documents folder yet, so home is the start.
    EXPECT_EQ(location.startFolder(), QUrl::fromLocalFile(home.path()));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(location.startFolder(), QUrl::fromLocalFile(home.filePath(QStringLiteral("Documents"))));

    const QString exports = home.filePath(QStringLiteral("Exports"));
    ASSERT_TRUE(QDir().mkpath(exports));
    location.remember(exports + QStringLiteral("/Walden - Annotations.md"));
    EXPECT_EQ(location.startFolder(), QUrl::fromLocalFile(exports));
    // Remembered across runs, in the preferences.
    EXPECT_EQ(SaveLocation(defaults).startFolder(), QUrl::fromLocalFile(exports));
    // A folder that has gone is not offered.
    ASSERT_TRUE(QDir(exports).removeRecursively());
    EXPECT_EQ(location.startFolder(), QUrl::fromLocalFile(home.filePath(QStringLiteral("Documents"))));
}

// The save dialogs of the main window, used as a person would: type a name, press Return. (Save
// Backup As… is in the database settings tests.)
class SaveDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library lives under the temporary data folder, not under the scratch home, so home
        // has no Documents folder and the dialogs start at home.
        app = appOnSmallLibrary(data.filePath(QStringLiteral("Documents")));
        // Later steps select row 0 and expect the small library's three books.
        ASSERT_EQ(app->database->books().size(), 3);
    }
    QQuickWindow* window() const { return app->window(); }
    // Selects the first book row, opens its export menu and clicks the named entry. It polls for
    // up to two seconds because the entries appear only once the menu is open.
    void exportWalden(const char* entry)
    {
        app->click(app->findVisible(QStringLiteral("bookRow0")));
        app->click(app->find(QStringLiteral("exportMenu")));
        QQuickItem* item = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (item = app->findVisible(QString::fromLatin1(entry))) != nullptr; }, 2000));
        app->click(item);
    }
    QObject* dialog(const char* name) const { return app->findObject(QString::fromLatin1(name)); }
    // A null dialog counts as not shown, but only after the full three-second wait.
    bool shown(QObject* dialog) const
    {
        return QTest::qWaitFor([&] { return dialog && dialog->property("visible").toBool(); }, 3000);
    }
    // Polls the window's visible items for an alert title containing the phrase, which is how the
    // replace question is recognised.
    bool replaceAsked(QQuickWindow* in) const
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* title = findItem(in, QStringLiteral("alertTitle"), true);
                return title && title->property("text").toString().contains(QStringLiteral("already exists"));
            },
            3000);
    }

    // Declared first so it is destroyed last, after the app and data folder are gone, and the
    // environment is restored only once nothing under test reads it.
    ScratchHome home;
    QTemporaryDir data;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(SaveDialogs, bookExportStartsInAFolderThatExistsTakesATypedNameAndAsksBeforeReplacing)
{
    // No Documents folder here: the dialog starts in the home folder.
    exportWalden("export0Format0");
    QObject* save = dialog("exportSaveDialog");
    ASSERT_TRUE(shown(save));
    EXPECT_EQ(save->property("currentFolder").toUrl(), QUrl::fromLocalFile(home.path()));
    QQuickItem* field = saveDialogNameField(window());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Walden - Annotations.md"));
    // The keyboard is in the name, its base already selected for typing over.
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("Walden - Annotations"));
    EXPECT_NE(findItemWithText(window(), QStringLiteral("Save")), nullptr);
    app->screenshot(QStringLiteral("save-dialog-book-export"));

    // A typed name without an extension gets the format's.
    typeSaveName(window(), QStringLiteral("reading notes"));
    // The dialog closing shows the name was accepted. The file is then expected in home with .md
    // added.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !save->property("visible").toBool(); }, 2000));
    const QString written = home.filePath(QStringLiteral("reading notes.md"));
    EXPECT_TRUE(contents(written).contains("Simplify, simplify.")) << written.toStdString();
    // The error dialog staying hidden shows the export reported no failure.
    EXPECT_FALSE(prop(app->findObject(QStringLiteral("exportErrorDialog")), "visible").toBool());

    // The next export starts where this one went; the same name is asked about first.
    const QString elsewhere = data.filePath(QStringLiteral("Exports"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The folder of the remembered path becomes the next dialog's start.
    app->saveLocation->remember(elsewhere + QStringLiteral("/x"));
    // A file with the name about to be typed, holding known bytes, so that any replacement can be
    // detected.
    QFile existing(elsewhere + QStringLiteral("/Walden.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    exportWalden("export0Format2");
    ASSERT_TRUE(shown(save));
    EXPECT_EQ(save->property("currentFolder").toUrl(), QUrl::fromLocalFile(elsewhere));
    typeSaveName(window(), QStringLiteral("Walden.csv"));
    ASSERT_TRUE(replaceAsked(window()));
    app->screenshot(QStringLiteral("save-dialog-replace-question"));
    // Escape: back to the dialog, same folder, same name, nothing written.
    pressKey(window(), Qt::Key_Escape);
    ASSERT_TRUE(shown(save));
    // The old bytes are unchanged, so cancelling the question wrote nothing.
    EXPECT_EQ(contents(existing.fileName()), "keep me");
    field = saveDialogNameField(window());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Walden.csv"));
    // Return accepts the name, Return again replaces.
    pressKey(window(), Qt::Key_Return);
    // The first Return accepts the name again and raises the question anew. The second Return
    // answers it.
    ASSERT_TRUE(replaceAsked(window()));
    pressKey(window(), Qt::Key_Return);
    // Replacement shows as the old bytes giving way to output that begins with a quoted Index
    // field. On failure the first 80 bytes are printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return contents(existing.fileName()).startsWith("\"Index\""); }, 2000))
        << contents(existing.fileName()).left(80).toStdString();
}

TEST_F(SaveDialogs, exportBooksTakesATypedName)
{
    // Points the dialog at the temporary data folder, so the written file lands there.
    app->saveLocation->remember(data.filePath(QStringLiteral("x")));
    app->click(app->find(QStringLiteral("exportBooksButton")));
    QQuickItem* sheet = nullptr;
    // The sheet counts as open once its export button is visible. Return is then expected to bring
    // up the file dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = app->findVisible(QStringLiteral("exportButton"))); }, 3000));
    pressKey(window(), Qt::Key_Return);
    QObject* save = dialog("exportFileDialog");
    ASSERT_TRUE(shown(save));
    EXPECT_EQ(saveDialogNameField(window())->property("text").toString(), QStringLiteral("Library Annotations.md"));
    typeSaveName(window(), QStringLiteral("All my books"));
    const QString written = data.filePath(QStringLiteral("All my books.md"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(written); }, 2000));
    EXPECT_TRUE(contents(written).contains("Call me Ishmael."));
    // The sheet itself is expected to close once the export is done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->findVisible(QStringLiteral("exportButton")) == nullptr; }, 2000));
}

// A fresh app with no folder granted opens the chooser on its own. Rejecting it leaves an error,
// and the chooser is then reopened from its button on a folder that holds a small library.
TEST(FolderChooser, showsWhatToChooseBesideTheFolders)
{
    AppUnderTest app; // no folder granted yet: the chooser opens by itself
    QObject* chooser = app.findObject(QStringLiteral("folderDialog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop(chooser, "visible").toBool(); }, 3000));
    QQuickItem* message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (message = findItem(app.window(), QStringLiteral("folderDialogMessage"), true)) != nullptr; },
        2000));
    EXPECT_EQ(message->property("text").toString(),
        QStringLiteral("Select the folder that contains the Apple Books databases (AEAnnotation and BKLibrary)."));
    // The message's bounds, mapped to scene coordinates, must lie inside the window, so the text
    // is not cut off.
    const QRectF rect = message->mapRectToScene(QRectF(0, 0, message->width(), message->height()));
    EXPECT_TRUE(QRectF(0, 0, app.window()->width(), app.window()->height()).contains(rect));
    EXPECT_GT(message->height(), 0);
    QMetaObject::invokeMethod(chooser, "reject");
    // Rejecting the chooser is expected to leave an error message on the database within five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.database->errorMessage().isEmpty(); }, 5000));

    // Opened on the Apple Books folder, Choose takes that folder itself (Qt's own chooser would
    // take its first subfolder), and the library loads from it.
    const QString documents = app.home.filePath(QStringLiteral("Library/Containers/com.apple.iBooksX/Data/Documents"));
    // The library is written at the container path under the app's own home, where the chooser is
    // expected to open.
    writeSmallLibrary(documents);
    app.click(app.find(QStringLiteral("chooseFolderButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop(chooser, "visible").toBool(); }, 3000));
    app.settle();
    app.screenshot(QStringLiteral("folder-chooser"));
    QQuickItem* choose = findItemWithText(app.window(), QStringLiteral("Choose"));
    // The text match finds the label; climbing its parents reaches the button that takes the click
    // and carries the enabled state.
    while (choose && !choose->inherits("QQuickAbstractButton"))
        choose = choose->parentItem();
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(choose->isEnabled());
    app.click(choose);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().size() == 3; }, 5000));
    // value_or turns an unresolved folder into an empty string, so a failure prints a readable
    // comparison.
    EXPECT_EQ(app.folderAccess->resolveDataFolder().value_or(QString()).toStdString(), documents.toStdString());
}

} // namespace
} // namespace pagelark::test
