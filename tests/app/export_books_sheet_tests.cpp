/*
 * Tests the multi-book export sheet loaded from QML into a host window. It runs over a library
 * model filled with three hand-built books, and services are exposed to the engine in SetUp. Tests
 * narrow or tick books and check the summary caption and the enabled state of the buttons. They
 * then accept the save dialog and compare the written file with combinedText, or put a folder
 * where the file goes so the write fails and an alert appears. The save location is pointed at the
 * temporary profile, so written files are read back from there.
 */
#include "gui_harness.h"
#include "sheet_harness.h"
#include "support/temp_profile.h"

#include "app/save_location.h"
#include "browse/library_list_model.h"
#include "export/multi_book_export.h"
#include "platform/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace pagelark::test {
namespace {

Annotation highlight(const QString& assetId, const QString& text, double created)
{
    Annotation a;
    a.assetId = assetId;
    a.selectedText = text;
    a.type = AnnotationKind::highlight;
    a.creationDate = created;
    return a;
}

Book book(const QString& assetId, const QString& title, const QString& author, int annotations, double newest)
{
    Book b;
    b.assetId = assetId;
    b.title = title;
    b.author = author;
    for (int i = 0; i < annotations; ++i)
        b.annotations << highlight(assetId, QStringLiteral("Line %1 of %2").arg(i + 1).arg(title), newest - i);
    return b;
}

class ExportBooksSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Exposed before the host window is created, so the QML finds the theme and save location
        // when it loads.
        exposeServices(engine, { .theme = &theme, .saveLocation = &saveLocation });
        // Newest first is the sidebar's default order: Walden, then Emma, then Middlemarch.
        library.setBooks({
            book(QStringLiteral("A"), QStringLiteral("Emma"), QStringLiteral("Jane Austen"), 3, 700'000'000),
            book(QStringLiteral("B"), QStringLiteral("Walden"), QStringLiteral("Henry David Thoreau"), 2, 800'000'000),
            book(QStringLiteral("C"), QStringLiteral("Middlemarch"), QStringLiteral("George Eliot"), 4, 600'000'000),
        });
        host = createHostWindow(engine);
        ASSERT_NE(host, nullptr);
    }
    // Deleting the host before the engine member is destroyed tears down the window while its
    // engine still exists.
    void TearDown() override { delete host; }

    void open()
    {
        // The sheet receives the library model itself, so it lists whatever the model currently
        // filters.
        sheet = openSheet(host, QStringLiteral("MultiBookExportView.qml"),
            { { QStringLiteral("library"), QVariant::fromValue<QObject*>(&library) } });
        ASSERT_NE(sheet, nullptr);
        // The folder the user saved into last time.
        saveLocation.remember(profile.filePath(QStringLiteral("x")));
    }
    QQuickItem* item(const QString& name) { return findItem(host, name, true); }
    QString summary() { return item(QStringLiteral("exportSummary"))->property("text").toString(); }
    bool enabled(const char* name) { return item(QString::fromLatin1(name))->isEnabled(); }
    bool sheetOpen() { return sheet->property("opened").toBool(); }
    QObject* dialog() { return findObject(sheet, QStringLiteral("exportFileDialog")); }

    // Accepts the save dialog as proposed.
    void acceptDialog()
    {
        QObject* d = dialog();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(waitFor([&] { return d->property("visible").toBool(); }, 3000));
        QMetaObject::invokeMethod(d, "accept");
        QTest::qWait(50);
    }

    // Members are constructed in declaration order: defaults needs the profile path, and
    // saveLocation needs defaults.
    TempProfile profile;
    UserDefaults defaults { profile.filePath(QStringLiteral("prefs.json")) };
    SaveLocation saveLocation { defaults };
    Theme theme { false };
    QQmlApplicationEngine engine;
    LibraryListModel library;
    QQuickWindow* host = nullptr;
    QObject* sheet = nullptr;
};

TEST_F(ExportBooksSheet, listsTheSidebarsBooksAndFollowsTheTicks)
{
    // The search "ma" keeps Emma (3) and Middlemarch (4): 3 + 4 = 7 annotations. With all ticked,
    // Select All is disabled.
    library.setSearchText(QStringLiteral("ma")); // Emma and Middlemarch only
    open();
    auto* list = item(QStringLiteral("exportBookList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 2);
    EXPECT_EQ(summary(), QStringLiteral("2 of 2 books · 7 annotations"));
    EXPECT_NE(findItemWithText(list, QStringLiteral("Emma")), nullptr);
    EXPECT_EQ(findItemWithText(list, QStringLiteral("Walden")), nullptr);
    EXPECT_FALSE(enabled("selectAllButton"));
    EXPECT_TRUE(enabled("deselectAllButton"));
    EXPECT_TRUE(enabled("exportButton"));

    click(item(QStringLiteral("deselectAllButton")));
    EXPECT_EQ(summary(), QStringLiteral("0 of 2 books · 0 annotations"));
    EXPECT_TRUE(enabled("selectAllButton"));
    EXPECT_FALSE(enabled("deselectAllButton"));
    EXPECT_FALSE(enabled("exportButton"));
    // With no book ticked, Return must not open the save dialog.
    pressKey(host, Qt::Key_Return); // nothing to export: no dialog
    EXPECT_FALSE(dialog()->property("visible").toBool());

    // In the filtered list Emma (newest 700000000) precedes Middlemarch (600000000), so box 1 is
    // Middlemarch with 4 annotations.
    click(item(QStringLiteral("bookCheckBox1"))); // Middlemarch
    EXPECT_EQ(summary(), QStringLiteral("1 of 2 books · 4 annotations"));
    EXPECT_TRUE(enabled("selectAllButton"));
    EXPECT_TRUE(enabled("deselectAllButton"));
    EXPECT_TRUE(enabled("exportButton"));
    click(item(QStringLiteral("selectAllButton")));
    EXPECT_EQ(summary(), QStringLiteral("2 of 2 books · 7 annotations"));

    // Escape is Cancel: the sheet closes and nothing is written.
    pressKey(host, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !sheetOpen(); }, 2000));
}

TEST_F(ExportBooksSheet, returnExportsTheTickedBooksInTheChosenFormatAndCloses)
{
    open();
    // The full list reads Walden, Emma, Middlemarch, so box 1 is Emma. Segment 2 of the format
    // picker is CSV.
    click(item(QStringLiteral("bookCheckBox1"))); // untick Emma
    click(item(QStringLiteral("formatPickerSegment2")));
    EXPECT_EQ(item(QStringLiteral("formatPicker"))->property("currentIndex").toInt(), 2);

    pressKey(host, Qt::Key_Return);
    QObject* d = dialog();
    ASSERT_TRUE(waitFor([&] { return d->property("visible").toBool(); }, 3000));
    EXPECT_EQ(d->property("title").toString(), "Export Books");
    EXPECT_EQ(d->property("selectedFile").toUrl().fileName(), "Library Annotations.csv");
    EXPECT_EQ(d->property("nameFilters").toStringList(), QStringList { "CSV (*.csv)" });
    saveScreenshot(host, QStringLiteral("export-books-save-dialog"));

    const QString path = profile.filePath(QStringLiteral("Library Annotations.csv"));
    acceptDialog();
    EXPECT_TRUE(waitFor([&] { return !sheetOpen(); }, 2000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<Book> shown = library.filteredBooks();
    // The file must equal the combined CSV of the still-ticked books, rows 0 and 2 of the filtered
    // list: Walden and Middlemarch.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), combinedText({ shown[0], shown[2] }, ExportFormat::Csv));
}

TEST_F(ExportBooksSheet, aFailedWriteKeepsTheSheetOpenWithAnErrorAlert)
{
    open();
    // Box 2 is Middlemarch, leaving Walden (2) and Emma (3): 2 of 3 books and 5 annotations, in
    // the default Markdown format.
    click(item(QStringLiteral("bookCheckBox2")));
    click(item(QStringLiteral("exportButton")));
    // A folder in place of the file: the write cannot succeed.
    const QString blocked = profile.filePath(QStringLiteral("Library Annotations.md"));
    // The folder takes the exact path the dialog proposes, so accepting it targets a directory.
    ASSERT_TRUE(QDir().mkpath(blocked));
    acceptDialog();

    EXPECT_TRUE(sheetOpen());
    QQuickItem* alert = nullptr;
    ASSERT_TRUE(waitFor([&] { return (alert = item(QStringLiteral("alertMessage"))) != nullptr; }, 2000));
    EXPECT_FALSE(alert->property("text").toString().isEmpty());
    EXPECT_EQ(summary(), QStringLiteral("2 of 3 books · 5 annotations")); // the selection stays
    saveScreenshot(host, QStringLiteral("export-books-error-light"));
    click(item(QStringLiteral("alertAcceptButton")));
    // Accepting the alert removes it, but the sheet stays open and the blocking folder is left
    // untouched.
    EXPECT_TRUE(waitFor([&] { return item(QStringLiteral("alertMessage")) == nullptr; }, 2000));
    EXPECT_TRUE(sheetOpen());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST_F(ExportBooksSheet, screenshots)
{
    open();
    click(item(QStringLiteral("bookCheckBox1")));
    saveScreenshot(host, QStringLiteral("export-books-light"));
    // The short wait lets the sheet repaint in the dark appearance before the second screenshot.
    theme.setAppearance(QStringLiteral("Dark"));
    QTest::qWait(50);
    saveScreenshot(host, QStringLiteral("export-books-dark"));
}

} // namespace
} // namespace pagelark::test
