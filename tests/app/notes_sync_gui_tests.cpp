/*
 * Checks the notes-folder sync and the added export formats from inside the app. Choosing a folder
 * from the File Access menu writes one Markdown file per book and remembers the folder. A file
 * whose end marker was edited fails by book name and is left untouched. The sync-after-each-load
 * switch runs or skips a sync on later loads. A book exports to CSV, JSON and HTML, and the Export
 * Books sheet writes one combined HTML file. The fixture loads the small library and finds the
 * notesSync object, whose running, hasResult, succeeded and failures properties the tests read
 * after each waitForSync.
 */
#include "gui_harness.h"

#include "export/export_format.h"
#include "library_fixture.h"
#include "sheet_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList notesFiles(const QString& folder)
{
    // Only Markdown files, sorted by name, which is why the expected lists are alphabetical.
    return QDir(folder).entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name);
}

class NotesFolderInTheApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSmallLibrary(data.filePath(QStringLiteral("Documents")));
        app = std::make_unique<AppUnderTest>(data.filePath(QStringLiteral("Documents")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->database->books().size() == 3; }, 5000));
        app->settle();
        // The sync object is looked up once; every test reads its state through properties.
        sync = app->findObject(QStringLiteral("notesSync"));
        ASSERT_NE(sync, nullptr);
    }

    // Runs the File Access menu's "Sync to Folder…"; returns its folder chooser.
    QObject* openTheChooserFromTheMenu()
    {
        app->click(app->findVisible(QStringLiteral("menuBarItem:File Access")));
        QQuickItem* entry = nullptr;
        // The entry is assigned inside the condition, so it holds the item found once it becomes
        // visible.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (entry = app->findVisible(QStringLiteral("syncToFolderActionItem"))) != nullptr; }, 2000));
        app->click(entry);
        QObject* dialog = app->findObject(QStringLiteral("notesFolderDialog"));
        EXPECT_TRUE(prop(dialog, "visible").toBool());
        return dialog;
    }
    // Chooses `folder` in the chooser.
    void syncToFolderFromTheMenu(const QString& folder)
    {
        QObject* dialog = openTheChooserFromTheMenu();
        ASSERT_NE(dialog, nullptr);
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QMetaObject::invokeMethod(dialog, "accept");
        app->settle();
    }
    bool waitForSync()
    {
        // True only if a finished sync with a result appears within 10 seconds; the comma
        // expression then settles the window, and it is skipped on a timeout.
        return QTest::qWaitFor(
                   [&] { return !prop(sync, "running").toBool() && prop(sync, "hasResult").toBool(); }, 10000)
            && (app->settle(), true);
    }
    QString resultText() { return prop(app->findVisible(QStringLiteral("syncResultText")), "text").toString(); }

    QTemporaryDir data;
    std::unique_ptr<AppUnderTest> app;
    QObject* sync = nullptr;
};

TEST_F(NotesFolderInTheApp, syncToFolderWritesEachBookRemembersTheFolderAndShowsWhatFailed)
{
    // A folder that does not exist yet is made.
    const QString notes = data.filePath(QStringLiteral("Vault"));
    // The folder does not exist yet; the sync creates it.
    syncToFolderFromTheMenu(notes);
    ASSERT_TRUE(waitForSync());
    EXPECT_TRUE(prop(app->findObject(QStringLiteral("notesSyncView")), "opened").toBool());
    EXPECT_TRUE(prop(sync, "succeeded").toBool());
    // All three books are counted as written, since none of their files existed before.
    EXPECT_EQ(
        resultText(), QStringLiteral("Synced into \"%1\": 3 books: 3 written, 0 renamed, 0 unchanged.").arg(notes));
    EXPECT_EQ(notesFiles(notes),
        QStringList({ QStringLiteral("Meditations - Annotations.md"), QStringLiteral("Moby-Dick - Annotations.md"),
            QStringLiteral("Walden - Annotations.md") }));
    const QString walden = notes + QStringLiteral("/Walden - Annotations.md");
    // The file's text carries the book's asset id.
    EXPECT_TRUE(contents(walden).contains("assetId: \"WALDEN\""));
    EXPECT_EQ(app->settings->notesFolder(), notes);
    app->screenshot(QStringLiteral("sync-to-folder-done"));

    // The reader's file lost its end line: that book fails, by name, and its file stays as it is.
    QByteArray edited = contents(walden);
    // Removing the "<!-- pagelark:end -->" line is what makes this book's sync fail.
    edited.replace("<!-- pagelark:end -->", "my own notes");
    {
        QFile file(walden);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(edited);
    }
    app->click(app->findVisible(QStringLiteral("syncAgainButton")));
    ASSERT_TRUE(waitForSync());
    EXPECT_FALSE(prop(sync, "succeeded").toBool());
    EXPECT_TRUE(resultText().contains(QStringLiteral("1 book could not be synced"))) << resultText().toStdString();
    const QStringList failures = prop(sync, "failures").toStringList();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.constFirst().startsWith(QStringLiteral("Walden: "))) << failures.constFirst().toStdString();
    EXPECT_EQ(prop(app->findVisible(QStringLiteral("syncFailureList")), "count").toInt(), 1);
    // The failed book's file keeps the reader's edit byte for byte.
    EXPECT_EQ(contents(walden), edited);
    app->screenshot(QStringLiteral("sync-to-folder-failure"));

    app->click(app->findVisible(QStringLiteral("doneButton")));
    // Done closes the sync view, and it is then gone from the object tree.
    EXPECT_EQ(app->findObject(QStringLiteral("notesSyncView")), nullptr);

    // The chooser offers the remembered folder next time.
    QObject* dialog = openTheChooserFromTheMenu();
    // Both the helper's start folder and the dialog's current folder are the remembered folder.
    EXPECT_EQ(prop(app->findObject(QStringLiteral("notesFolderAssist")), "startFolder").toUrl().toLocalFile(), notes);
    EXPECT_EQ(prop(dialog, "currentFolder").toUrl().toLocalFile(), notes);
    QMetaObject::invokeMethod(dialog, "reject");
}

TEST_F(NotesFolderInTheApp, syncAfterEachLoadFollowsTheSwitchInTheSettings)
{
    const QString notes = data.filePath(QStringLiteral("Vault"));
    // Ctrl+Comma opens the settings; the loader's item is the settings window.
    QTest::keyClick(app->window(), Qt::Key_Comma, Qt::ControlModifier);
    app->settle();
    auto* settingsWindow = qobject_cast<QQuickWindow*>(
        app->findObject(QStringLiteral("settingsLoader"))->property("item").value<QObject*>());
    ASSERT_NE(settingsWindow, nullptr);
    // Tab 1 holds the sync-after-each-load switch.
    settingsWindow->setProperty("currentTab", 1);
    app->settle();
    QQuickItem* syncSwitch = findItem(settingsWindow, QStringLiteral("syncAfterEachLoadSwitch"));
    ASSERT_NE(syncSwitch, nullptr);
    // Without a folder there is nothing to keep in step.
    EXPECT_FALSE(syncSwitch->isEnabled());

    // Setting a folder enables the switch; the folder is also created on disk.
    app->settings->setNotesFolder(notes);
    QDir().mkpath(notes);
    app->settle();
    ASSERT_TRUE(syncSwitch->isEnabled());
    click(syncSwitch);
    app->settle();
    EXPECT_TRUE(app->settings->syncAfterEachLoad());
    saveScreenshot(settingsWindow, QStringLiteral("settings-export-and-sync"));
    settingsWindow->close();

    // A load syncs unseen; a second load with nothing changed writes nothing.
    app->database->loadLibrary(false);
    ASSERT_TRUE(waitForSync());
    EXPECT_EQ(notesFiles(notes).size(), 3);
    EXPECT_EQ(app->findObject(QStringLiteral("notesSyncView")), nullptr);
    const QString walden = notes + QStringLiteral("/Walden - Annotations.md");
    const QDateTime written = QFileInfo(walden).lastModified();
    // Read-only for the owner, so if the second sync rewrote the file it would fail and
    // "succeeded" would be false.
    QFile::setPermissions(walden, QFileDevice::ReadOwner); // a rewrite would now be seen as a failure too

    // The SIGNAL macro connects by name, since the sync object is known here only as a QObject.
    QSignalSpy finished(sync, SIGNAL(finished()));
    app->database->loadLibrary(false);
    ASSERT_TRUE(finished.wait(10000));
    app->settle();
    EXPECT_TRUE(prop(sync, "succeeded").toBool()) << prop(sync, "resultMessage").toString().toStdString();
    // Every book counts as unchanged, and the file's modification time stays the same.
    EXPECT_TRUE(prop(sync, "resultMessage").toString().endsWith(QStringLiteral("3 unchanged.")));
    EXPECT_EQ(QFileInfo(walden).lastModified(), written);

    // Off again: a load leaves the folder alone.
    app->settings->setSyncAfterEachLoad(false);
    app->database->loadLibrary(false);
    // With the switch off, no finished signal arrives within 1.5 seconds.
    EXPECT_FALSE(finished.wait(1500));
}

TEST_F(NotesFolderInTheApp, jsonAndHtmlBesideTheOtherFormatsAndCsvDatesInIsoWhenSet)
{
    app->click(app->findVisible(QStringLiteral("bookRow0")));
    ASSERT_EQ(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Walden"));
    // ISO dates for CSV are set before any export, so the CSV case below can check for them.
    app->settings->setIsoDatesInCsv(true);
    QObject* dialog = app->findObject(QStringLiteral("exportSaveDialog"));

    struct Case {
        int format;
        const char* suffix;
        const char* opening;
    };
    // The numbers are the format indices in the export menu's entry names; the empty opening makes
    // the CSV case pass any start.
    const Case cases[] = {
        { 2, ".csv", "" },
        { 3, ".json", "{" },
        { 4, ".html", "<!DOCTYPE html>" },
    };
    for (const Case& c : cases) {
        app->click(app->find(QStringLiteral("exportMenu")));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (entry = app->findVisible(QStringLiteral("export0Format%1").arg(c.format))) != nullptr; },
            2000));
        if (c.format == 4)
            app->screenshot(QStringLiteral("export-menu-json-html"));
        app->click(entry);
        ASSERT_TRUE(prop(dialog, "visible").toBool());
        const QString proposed = prop(dialog, "selectedFile").toUrl().toLocalFile();
        EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Walden - Annotations") + QLatin1String(c.suffix))) << c.suffix;
        // The dialog is closed and finishExport is called directly with a chosen path.
        QMetaObject::invokeMethod(dialog, "close");
        const QString target = data.filePath(QStringLiteral("walden") + QLatin1String(c.suffix));
        QMetaObject::invokeMethod(
            app->find(QStringLiteral("annotationsDetailView")), "finishExport", Q_ARG(QVariant, target));
        app->settle();
        const QByteArray text = contents(target);
        EXPECT_TRUE(text.startsWith(c.opening)) << c.suffix;
        if (c.format == 2) {
            // At least one date in the CSV is a UTC timestamp of the form yyyy-MM-ddTHH:mm:ssZ.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"))
                            .match(QString::fromUtf8(text))
                            .hasMatch())
                << text.toStdString();
        }
        if (c.format == 3) {
            // The JSON document's top-level version field is 1.
            EXPECT_EQ(QJsonDocument::fromJson(text).object().value(QStringLiteral("version")).toInt(), 1);
        }
    }

    // The Export Books sheet offers them too and writes one combined document.
    app->click(app->find(QStringLiteral("exportBooksButton")));
    QObject* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return prop(sheet = app->findObject(QStringLiteral("multiBookExportView")), "opened").toBool(); }, 3000));
    QObject* model = app->findObject(QStringLiteral("exportModel"));
    // The sheet's model takes the ISO-dates setting made above.
    EXPECT_TRUE(prop(model, "isoDates").toBool());
    model->setProperty("format", QVariant::fromValue(ExportFormat::Html));
    app->settle();
    app->screenshot(QStringLiteral("export-books-html"));
    EXPECT_TRUE(prop(model, "suggestedFileName").toString().endsWith(QStringLiteral(".html")));
    const QString combined = data.filePath(QStringLiteral("books.html"));
    // exportTo writes all books into one file at the given path.
    QMetaObject::invokeMethod(sheet, "exportTo", Q_ARG(QVariant, combined));
    app->settle();
    const QByteArray html = contents(combined);
    EXPECT_TRUE(html.contains("Walden") && html.contains("Moby-Dick") && html.contains("Meditations"));
    // The combined HTML names all three books and contains no script tag.
    EXPECT_FALSE(html.contains("<script"));
}

} // namespace
} // namespace pagelark::test
