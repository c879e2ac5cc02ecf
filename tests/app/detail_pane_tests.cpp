/*
 * Drives the annotation detail pane of the running app through its QML items, found by object
 * name, by clicking, choosing menu entries, typing and pressing keys. The fixture loads a
 * three-book library and opens Walden, whose four annotations become the cards that most tests
 * count, filter, select, copy, seal, refresh or export. Small helpers read card state through
 * properties such as count, annotationUuid and symbol. Results are checked against the database,
 * copied store, book preferences, clipboard and written files. The last test builds its own
 * one-book library to check the words metric and the proposed export file name.
 */
#include "app/content_controller.h"
#include "gui_harness.h"
#include "library_fixture.h"
#include "support/apple_books_fixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

// Each test starts with Walden's pane open and `cards` pointing at its list. A fatal ASSERT in
// SetUp makes gtest skip the test body.
class DetailPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The app reads its library from a Documents folder inside the temporary directory, so
        // each test gets a fresh copy.
        app = appOnSmallLibrary(data.filePath(QStringLiteral("Documents")));
        ASSERT_EQ(app->database->books().size(), 3);
        // Walden has the newest annotation, so it leads the default order.
        app->click(app->findVisible(QStringLiteral("bookRow0")));
        // The later expectations (four cards, W- UUIDs, the "Walden - Annotations" file name) all
        // depend on row 0 being Walden.
        ASSERT_EQ(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Walden"));
        // Looked up once and reused, so shown() reads the live count of whatever cards the current
        // filters leave.
        cards = app->find(QStringLiteral("cardList"));
    }

    int shown() const { return prop(cards, "count").toInt(); }
    // Returns null when the card row is not visible or has no child of that name, so callers get
    // null rather than another card's button.
    QQuickItem* cardButton(int row, const QString& name) const
    {
        QQuickItem* card = app->findVisible(QStringLiteral("card%1").arg(row));
        return card ? card->findChild<QQuickItem*>(name) : nullptr;
    }
    // Reads the UUID bound to the visible card at that row. The result changes as sorting and
    // filtering reorder the rows.
    QString uuidAt(int row) const
    {
        return prop(app->findVisible(QStringLiteral("card%1").arg(row)), "annotationUuid").toString();
    }
    // The UUIDs of the cards on screen whose seal is drawn filled.
    QStringList sealed() const
    {
        QStringList uuids;
        // Walks the rows in display order, so the returned list follows the current sort, not the
        // order in which annotations were copied.
        for (int row = 0; row < shown(); ++row) {
            if (prop(cardButton(row, QStringLiteral("copiedSeal")), "symbol").toString() == u"checkmark.seal.fill")
                uuids << uuidAt(row);
        }
        return uuids;
    }
    // Gives -1 for an item that is not visible; otherwise it gives its left edge in scene
    // coordinates, used to compare toolbar button order.
    double sceneX(const QString& name) const
    {
        QQuickItem* item = app->findVisible(name);
        return item ? item->mapToScene(QPointF()).x() : -1;
    }

    // Calls the view's finishExport with the path as a file URL, the same entry the save dialog
    // leads to. settle() lets the write and any error dialog finish before the caller checks.
    void chooseDestination(const QString& path)
    {
        QMetaObject::invokeMethod(app->find(QStringLiteral("annotationsDetailView")), "finishExport",
            Q_ARG(QVariant, QUrl::fromLocalFile(path)));
        app->settle();
    }

    // Declared before app, so it is destroyed after it: the app is torn down before its Documents
    // folder is deleted.
    QTemporaryDir data;
    std::unique_ptr<AppUnderTest> app;
    QQuickItem* cards = nullptr;
};

TEST_F(DetailPaneTest, headerCountsAndEveryFilterNarrowTheCards)
{
    EXPECT_EQ(prop(app->find(QStringLiteral("bookAuthor")), "text").toString(), QStringLiteral("Henry David Thoreau"));
    // The metrics add up to the card count: 2 highlights + 1 note with highlight + 1 note = 4,
    // checked by shown() below.
    EXPECT_EQ(prop(app->findVisible(QStringLiteral("highlightsMetric")), "count").toInt(), 2);
    EXPECT_EQ(prop(app->findVisible(QStringLiteral("notesWithHighlightMetric")), "count").toInt(), 1);
    EXPECT_EQ(prop(app->findVisible(QStringLiteral("notesMetric")), "count").toInt(), 1);
    EXPECT_TRUE(app->findVisible(QStringLiteral("wordsMetric")) != nullptr);
    EXPECT_NE(app->findVisible(QStringLiteral("wordsDivider")), nullptr);
    EXPECT_EQ(shown(), 4);

    // Top right: Refresh, Book Info, Export.
    EXPECT_LT(sceneX(QStringLiteral("refreshBookButton")), sceneX(QStringLiteral("bookInfoButton")));
    EXPECT_LT(sceneX(QStringLiteral("bookInfoButton")), sceneX(QStringLiteral("exportMenu")));
    // The filter bar stays hidden until some filter is active.
    EXPECT_FALSE(app->find(QStringLiteral("filterBar"))->isVisible());

    // Types: All Types, Highlight, Note, Note with Highlight.
    app->chooseMenuEntry(QStringLiteral("typePopup"), QStringLiteral("typePopupOption1"));
    EXPECT_EQ(shown(), 2);
    EXPECT_TRUE(app->find(QStringLiteral("filterBar"))->isVisible());
    EXPECT_EQ(prop(app->find(QStringLiteral("showingCaption")), "text").toString(), QStringLiteral("Showing 2 of 4"));
    // isActive marks the picker whose filter is currently narrowing the list.
    EXPECT_TRUE(prop(app->find(QStringLiteral("typePopup")), "isActive").toBool());

    app->click(app->find(QStringLiteral("clearFiltersButton")));
    EXPECT_EQ(shown(), 4);

    // Choosing the option already in force keeps its tick.
    app->chooseMenuEntry(QStringLiteral("typePopup"), QStringLiteral("typePopupOption0"));
    app->click(app->find(QStringLiteral("typePopup")));
    QQuickItem* current = nullptr;
    // The popup's entries appear only once it has opened, so the lookup is retried for up to two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (current = app->findVisible(QStringLiteral("typePopupOption0"))) != nullptr; }, 2000));
    EXPECT_TRUE(prop(current, "checked").toBool());
    // Escape closes the popup so the next click reaches the pane rather than the open menu.
    QTest::keyClick(app->window(), Qt::Key_Escape);
    app->settle();

    // Last 7 Days keeps the notes of 3 days and a few hours ago.
    app->chooseMenuEntry(QStringLiteral("datePopup"), QStringLiteral("datePopupOption1"));
    EXPECT_EQ(shown(), 2);
    app->click(app->find(QStringLiteral("clearFiltersButton")));

    // Upper-case "WOODS" still finds the card whose text has "woods", so matching ignores case.
    app->typeText(app->find(QStringLiteral("annotationSearchInput")), QStringLiteral("WOODS"));
    EXPECT_EQ(shown(), 1);
    // The bars lie over the top of the list: the card is below them, whole.
    const auto bottomOf = [&](const QString& name) {
        QQuickItem* item = app->findVisible(name);
        return item ? item->mapToScene(QPointF(0, item->height())).y() : -1.0;
    };
    // The filter bar must be showing, so the bars are at their full height when the card's top is
    // compared against them.
    ASSERT_TRUE(app->findVisible(QStringLiteral("filterBar")));
    EXPECT_GT(
        app->findVisible(QStringLiteral("card0"))->mapToScene(QPointF()).y(), bottomOf(QStringLiteral("paneBars")));
    app->click(app->find(QStringLiteral("annotationSearchClear")));
    EXPECT_EQ(shown(), 4);

    // Typed again after the clear button, the field still follows Clear Filters.
    app->typeText(app->find(QStringLiteral("annotationSearchInput")), QStringLiteral("nothing like this"));
    // With no card matching, the empty state is shown in place of the list.
    EXPECT_TRUE(app->find(QStringLiteral("paneEmptyState"))->isVisible());
    app->screenshot(QStringLiteral("pane-no-matching-highlights"));
    app->click(app->find(QStringLiteral("clearFiltersButton")));
    // Clear Filters must also empty the search text that was typed after the field's own clear
    // button was used.
    EXPECT_EQ(prop(app->find(QStringLiteral("annotationSearchInput")), "text").toString(), QString());
    EXPECT_EQ(shown(), 4);

    // Text (A–Z): "I went…" comes before "Rather…", and the note-only card sorts by its note.
    app->chooseMenuEntry(QStringLiteral("annotationSortPopup"), QStringLiteral("annotationSortPopupOption2"));
    EXPECT_EQ(prop(app->findVisible(QStringLiteral("card0")), "selectedText").toString(),
        QStringLiteral("I went to the woods because I wished to live deliberately."));
}

TEST_F(DetailPaneTest, removedAnnotationsCarryABadgeAndTheirOwnFilterOnlyOnTheBackupSource)
{
    // The short wait and settle give the menu time to open before its entries are inspected.
    const auto openViewOptions = [&] {
        app->click(app->find(QStringLiteral("viewOptionsMenu")));
        QTest::qWait(50);
        app->settle();
    };
    // The entry can exist yet be collapsed, so both visibility and a non-zero height are required.
    const auto removedItemShown = [&] {
        QQuickItem* entry = app->find(QStringLiteral("onlyRemovedItem"));
        return entry && entry->isVisible() && entry->height() > 0;
    };
    openViewOptions();
    EXPECT_FALSE(removedItemShown()) << "Apple Books itself never lacks what it shows";
    QTest::keyClick(app->window(), Qt::Key_Escape);

    // One of Walden's highlights is deleted in Apple Books; the next load marks it in the backup.
    const auto paths = app->reader->locateDatabaseFiles();
    ASSERT_TRUE(paths.ok());
    ASSERT_TRUE(executeSql(paths.value().annotations, "DELETE FROM ZAEANNOTATION WHERE ZANNOTATIONUUID = 'W-4'"));
    // loadLibrary only queues the load: wait for it to start and to finish.
    const auto reload = [&] {
        QSignalSpy loading(app->database.get(), &AppleBooksDatabase::isLoadingChanged);
        app->database->loadLibrary(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loading.count() >= 2 && !app->database->isLoading(); }, 10000));
        app->settle();
        app->backup->waitUntilIdle();
    };
    reload();
    // The backup keeps W-4 and marks it as the single removed annotation.
    EXPECT_EQ(app->backup->removedAnnotationCount(), 1);

    app->database->setDataSource(AnnotationDataSource::Backup);
    reload();
    // The pane keeps the copy it held until a book is chosen: choose the backup's Walden.
    for (int row = 0; row < 3; ++row) {
        app->click(app->findVisible(QStringLiteral("bookRow%1").arg(row)));
        if (prop(app->find(QStringLiteral("bookTitle")), "text").toString() == u"Walden")
            break;
    }
    ASSERT_EQ(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Walden"));
    // The backup still holds all four cards, including the one deleted from the live store.
    ASSERT_EQ(shown(), 4);
    QStringList badged;
    // Collects the UUID of every card whose badge is visible; only W-4 may appear.
    for (int row = 0; row < shown(); ++row) {
        ASSERT_NE(app->findVisible(QStringLiteral("card%1").arg(row)), nullptr);
        // The badge is built only on the card of a removed annotation.
        QQuickItem* badge = cardButton(row, QStringLiteral("removedBadge"));
        if (badge && badge->isVisible())
            badged << uuidAt(row);
    }
    EXPECT_EQ(badged, QStringList { "W-4" });
    app->screenshot(QStringLiteral("removed-badge"));

    openViewOptions();
    ASSERT_TRUE(removedItemShown());
    app->screenshot(QStringLiteral("removed-filter-menu"));
    // The only-removed filter leaves W-4 alone, shown as 1 of the 4 cards.
    app->click(app->find(QStringLiteral("onlyRemovedItem")));
    app->settle();
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(uuidAt(0), QStringLiteral("W-4"));
    EXPECT_EQ(prop(app->find(QStringLiteral("showingCaption")), "text").toString(), QStringLiteral("Showing 1 of 4"));

    // Back on Apple Books the filter goes with the source.
    app->database->setDataSource(AnnotationDataSource::Live);
    reload();
    // The filter flag lives on the pane object exposed by the view. Switching back to the live
    // source must have cleared it.
    EXPECT_FALSE(prop(app->find(QStringLiteral("annotationsDetailView")), "pane")
                     .value<QObject*>()
                     ->property("onlyRemoved")
                     .toBool());
    openViewOptions();
    EXPECT_FALSE(removedItemShown());
    QTest::keyClick(app->window(), Qt::Key_Escape);
}

// Each picker shows its choice's label and hands the model the choice's value.
TEST_F(DetailPaneTest, pickersChooseByValue)
{
    // Reads the models behind the pickers directly, so the checks compare values, not the labels
    // shown.
    auto* controller = prop(app->find(QStringLiteral("contentView")), "controller").value<ContentController*>();
    ASSERT_NE(controller, nullptr);
    AnnotationListModel* pane = controller->annotations();
    const auto label
        = [&](const char* picker) { return prop(app->find(QString::fromUtf8(picker)), "text").toString(); };

    EXPECT_EQ(label("datePopup"), QStringLiteral("All Time"));
    // Option 2 of the date picker maps to Last30Days, and the label follows.
    app->chooseMenuEntry(QStringLiteral("datePopup"), QStringLiteral("datePopupOption2"));
    EXPECT_EQ(pane->dateRange(), DateRange::Last30Days);
    EXPECT_EQ(label("datePopup"), QStringLiteral("Last 30 Days"));

    // All Types, Highlight, Note, Note with Highlight.
    app->chooseMenuEntry(QStringLiteral("typePopup"), QStringLiteral("typePopupOption2"));
    EXPECT_EQ(pane->kindFilter(), AnnotationKind::note);
    EXPECT_EQ(label("typePopup"), QStringLiteral("Note"));
    app->chooseMenuEntry(QStringLiteral("typePopup"), QStringLiteral("typePopupOption0"));
    EXPECT_EQ(pane->kindFilter(), std::nullopt);

    // Option 4 of the annotation sort maps to ReadingOrder.
    app->chooseMenuEntry(QStringLiteral("annotationSortPopup"), QStringLiteral("annotationSortPopupOption4"));
    EXPECT_EQ(pane->annotationSort(), AnnotationSortOption::ReadingOrder);
    EXPECT_EQ(label("annotationSortPopup"), QStringLiteral("Reading Order"));

    // The book sort picker drives the library model, not the pane: option 5 is TitleDesc.
    app->chooseMenuEntry(QStringLiteral("sortPopup"), QStringLiteral("sortPopupOption5"));
    EXPECT_EQ(controller->library()->sortOption(), BookSortOption::TitleDesc);
    EXPECT_EQ(label("sortPopup"), QStringLiteral("Title (Z-A)"));

    // The toolbar's Source picker switches the store to the backup.
    app->click(app->findVisible(QStringLiteral("sourcePickerSegment1")));
    EXPECT_EQ(app->database->dataSource(), AnnotationDataSource::Backup);
    EXPECT_TRUE(app->waitUntilLoaded());
    EXPECT_TRUE(prop(app->findVisible(QStringLiteral("sourcePickerSegment1")), "checked").toBool());
    EXPECT_EQ(prop(app->find(QStringLiteral("refreshButton")), "help").toString(),
        QStringLiteral("Reload the library from Backup"));
}

TEST_F(DetailPaneTest, selectionMenuCirclesAndBars)
{
    app->chooseMenuEntry(QStringLiteral("selectMenu"), QStringLiteral("selectAllItem"));
    // All four cards are selected. Choosing None hides the selection bar entirely.
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("4 selected"));
    app->chooseMenuEntry(QStringLiteral("selectMenu"), QStringLiteral("selectNoneItem"));
    EXPECT_FALSE(app->find(QStringLiteral("selectionBar"))->isVisible());

    app->chooseMenuEntry(QStringLiteral("selectMenu"), QStringLiteral("selectNotesItem"));
    // The notes are the note plus the note with highlight: 1 + 1 = 2. The highlights are the 2
    // highlights plus the note with highlight: 2 + 1 = 3.
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("2 selected"));
    app->chooseMenuEntry(QStringLiteral("selectMenu"), QStringLiteral("selectHighlightsItem"));
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("3 selected"));
    app->click(app->find(QStringLiteral("deselectAllButton")));
    EXPECT_FALSE(app->find(QStringLiteral("selectionBar"))->isVisible());

    // Card 0 is the note W-3; card 2 is the newer plain highlight.
    app->click(cardButton(0, QStringLiteral("selectButton")));
    app->click(cardButton(2, QStringLiteral("selectButton")));
    EXPECT_TRUE(prop(app->findVisible(QStringLiteral("card0")), "isSelected").toBool());
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("2 selected"));

    // The selection outlives a filter that hides part of it.
    app->chooseMenuEntry(QStringLiteral("typePopup"), QStringLiteral("typePopupOption1"));
    // The Highlight filter hides W-3, but it stays selected, so the caption still counts 2.
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("2 selected"));
    app->screenshot(QStringLiteral("book-filters-and-selection"));
    // Under the filter, the former card 2 is now row 0, so its button deselects it: 2 → 1
    // selected.
    app->click(cardButton(0, QStringLiteral("selectButton")));
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("1 selected"));
}

TEST_F(DetailPaneTest, copyPutsTheExactTextOnTheClipboardAndHideCopiedHidesIt)
{
    // Newest first: the note (W-3), the note with highlight (W-2), then the highlights.
    ASSERT_EQ(prop(app->findVisible(QStringLiteral("card1")), "annotationUuid").toString(), QStringLiteral("W-2"));
    app->click(cardButton(1, QStringLiteral("copyButton")));
    // A note with highlight copies as the highlighted text, a blank line, then "Note: " and the
    // note.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("I went to the woods because I wished to live deliberately.\n\nNote: Deliberate living"));
    // Copying marks the annotation in the copied store, and the card shows both its checked and
    // was-copied states.
    EXPECT_TRUE(app->copiedStore->isCopied(QStringLiteral("W-2")));
    EXPECT_TRUE(prop(app->findVisible(QStringLiteral("card1")), "isCopiedChecked").toBool());
    EXPECT_TRUE(prop(app->findVisible(QStringLiteral("card1")), "wasCopied").toBool());

    app->click(cardButton(0, QStringLiteral("copyButton")));
    // The standalone note W-3 copies as its note text alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Remember to reread chapter two"));

    // The seal unmarks and marks again.
    app->click(cardButton(1, QStringLiteral("copiedSeal")));
    EXPECT_FALSE(app->copiedStore->isCopied(QStringLiteral("W-2")));
    app->click(cardButton(1, QStringLiteral("copiedSeal")));
    EXPECT_TRUE(app->copiedStore->isCopied(QStringLiteral("W-2")));

    // Only highlights hide: the copied standalone note stays.
    app->chooseMenuEntry(QStringLiteral("viewOptionsMenu"), QStringLiteral("hideCopiedItem"));
    EXPECT_EQ(shown(), 3);
    EXPECT_TRUE(app->bookPrefs->hideCopied(QStringLiteral("WALDEN")));
    EXPECT_TRUE(app->find(QStringLiteral("filterBar"))->isVisible());

    app->chooseMenuEntry(QStringLiteral("viewOptionsMenu"), QStringLiteral("clearCopiedItem"));
    // Clearing copied marks empties the store, so the hidden card returns even while hiding is
    // still on. Clear Filters then turns the per-book setting off.
    EXPECT_TRUE(app->copiedStore->copied().isEmpty());
    EXPECT_EQ(shown(), 4);
    app->click(app->find(QStringLiteral("clearFiltersButton")));
    EXPECT_FALSE(app->bookPrefs->hideCopied(QStringLiteral("WALDEN")));
}

TEST_F(DetailPaneTest, sealsFollowTheStoreThroughAReSortAndClearAll)
{
    ASSERT_EQ(uuidAt(0), QStringLiteral("W-3"));
    app->click(cardButton(0, QStringLiteral("copyButton")));
    EXPECT_EQ(sealed(), QStringList { QStringLiteral("W-3") });

    // Oldest first: the cards are reused for other annotations in place.
    app->chooseMenuEntry(QStringLiteral("annotationSortPopup"), QStringLiteral("annotationSortPopupOption1"));
    ASSERT_EQ(uuidAt(0), QStringLiteral("W-4"));
    EXPECT_EQ(sealed(), QStringList { QStringLiteral("W-3") });
    app->click(cardButton(0, QStringLiteral("copyButton")));
    EXPECT_TRUE(app->copiedStore->isCopied(QStringLiteral("W-4")));
    // In oldest-first order W-4 is row 0 and W-3 the last row, so the list reads W-4 then W-3.
    EXPECT_EQ(sealed(), (QStringList { QStringLiteral("W-4"), QStringLiteral("W-3") }));

    app->chooseMenuEntry(QStringLiteral("viewOptionsMenu"), QStringLiteral("clearCopiedItem"));
    EXPECT_EQ(sealed(), QStringList());
}

TEST_F(DetailPaneTest, cardDatesFollowTheDateFormatSetting)
{
    // The same item is read before and after the change, so the check proves the existing text is
    // rebound, not rebuilt.
    QQuickItem* date = app->findVisible(QStringLiteral("card0"))->findChild<QQuickItem*>(QStringLiteral("dateText"));
    ASSERT_NE(date, nullptr);
    const QString before = prop(date, "text").toString();
    app->settings->setDateFormatRaw(QStringLiteral("Long"));
    app->settle();
    EXPECT_NE(prop(date, "text").toString(), before);
    // The new text must equal what the settings format gives for the card's own creation date.
    EXPECT_EQ(prop(date, "text").toString(),
        app->settings->formatDate(prop(app->findVisible(QStringLiteral("card0")), "creationDate").toDateTime()));
}

TEST_F(DetailPaneTest, refreshShortcutRereadsTheBookAndSaysSo)
{
    // Ctrl+R refreshes the open book. The message is awaited for up to five seconds before its
    // exact text is checked.
    QTest::keyClick(app->window(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return prop(app->find(QStringLiteral("refreshMessage")), "text").toString().startsWith(u"Refreshed"); },
        5000));
    app->settle();
    EXPECT_EQ(prop(app->find(QStringLiteral("refreshMessage")), "text").toString(),
        QStringLiteral("Refreshed 4 annotations"));
    EXPECT_TRUE(app->find(QStringLiteral("refreshMessage"))->isVisible());
    EXPECT_EQ(shown(), 4);
}

TEST_F(DetailPaneTest, exportWritesTheChosenScopeAndAFailedWriteIsShown)
{
    app->click(app->find(QStringLiteral("exportMenu")));
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (entry = app->findVisible(QStringLiteral("export0Format0"))) != nullptr; }, 2000));
    EXPECT_EQ(
        prop(app->findVisible(QStringLiteral("exportHeader0")), "text").toString(), QStringLiteral("Export All (4)"));
    // With nothing selected, only the Export All scope heading is offered.
    EXPECT_EQ(app->findVisible(QStringLiteral("exportHeader1")), nullptr);
    app->click(entry);

    QObject* dialog = app->findObject(QStringLiteral("exportSaveDialog"));
    ASSERT_TRUE(prop(dialog, "visible").toBool());
    EXPECT_TRUE(prop(dialog, "selectedFile").toUrl().toString().endsWith(QStringLiteral("/Walden - Annotations.md")));
    // The user picks a file: the dialog closes and the view writes there.
    const QString target = data.filePath(QStringLiteral("walden.md"));
    // The dialog is closed first, then the chosen path is handed to the view, which writes the
    // file.
    QMetaObject::invokeMethod(dialog, "close");
    chooseDestination(target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains(QStringLiteral("Simplify, simplify.")));
    // A successful write leaves the error dialog hidden.
    EXPECT_FALSE(prop(app->findObject(QStringLiteral("exportErrorDialog")), "visible").toBool());

    // A file cannot stand in for a folder: the write fails and the user is told.
    app->click(app->find(QStringLiteral("exportMenu")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (entry = app->findVisible(QStringLiteral("export0Format2"))) != nullptr; }, 2000));
    app->click(entry);
    EXPECT_TRUE(prop(dialog, "selectedFile").toUrl().toString().endsWith(QStringLiteral("/Walden - Annotations.csv")));
    QMetaObject::invokeMethod(dialog, "close");
    // The earlier walden.md is now a file, so a path beneath it has no folder to write into.
    chooseDestination(target + QStringLiteral("/walden.csv"));
    EXPECT_TRUE(prop(app->findObject(QStringLiteral("exportErrorDialog")), "visible").toBool());
    app->screenshot(QStringLiteral("export-failed-alert"));
}

TEST(DetailPaneOfASparseBook, hidesTheZeroWordsMetricAndProposesTheWholeTitleAsTheFileName)
{
    QTemporaryDir data;
    const QString documents = data.filePath(QStringLiteral("Documents"));
    // Builds a library with one book and one annotation, written before the app starts.
    AppleBooksFixture fixture(documents);
    fixture.addBook({ .assetId = QStringLiteral("ASK"), .title = QStringLiteral("What If? #1") });
    // A highlight of nothing but spaces: one highlight, no words.
    fixture.addAnnotation({ .assetId = QStringLiteral("ASK"),
        .selectedText = QStringLiteral("  "),
        .location = QStringLiteral("epubcfi(/6/4!/4/2,/1:0,/1:10)"),
        .creationDate = 700000000.0,
        .deleted = 0,
        .uuid = QStringLiteral("A-1") });
    ASSERT_TRUE(fixture.write());
    AppUnderTest app(documents);
    // The app loads on its own, so the test waits up to five seconds for the single book.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().size() == 1; }, 5000));
    app.settle();
    app.click(app.findVisible(QStringLiteral("bookRow0")));

    EXPECT_NE(app.findVisible(QStringLiteral("highlightsMetric")), nullptr);
    // find rather than findVisible: the words metric is not built at all, not merely hidden.
    EXPECT_EQ(app.find(QStringLiteral("wordsMetric")), nullptr); // no words, no figure
    EXPECT_EQ(app.findVisible(QStringLiteral("wordsDivider")), nullptr);

    app.click(app.find(QStringLiteral("exportMenu")));
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (entry = app.findVisible(QStringLiteral("export0Format0"))) != nullptr; }, 2000));
    app.click(entry);
    QObject* dialog = app.findObject(QStringLiteral("exportSaveDialog"));
    ASSERT_TRUE(prop(dialog, "visible").toBool());
    // "?" is refused by some file systems, so the name proposed has a dash in its place.
    EXPECT_TRUE(
        prop(dialog, "selectedFile").toUrl().toLocalFile().endsWith(QStringLiteral("/What If- #1 - Annotations.md")))
        << prop(dialog, "selectedFile").toUrl().toString().toStdString();
    QMetaObject::invokeMethod(dialog, "close");
}

} // namespace
} // namespace pagelark::test
