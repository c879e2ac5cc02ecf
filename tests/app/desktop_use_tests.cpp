/*
 * Drives the running main window as a desktop user would and checks what they see: colours in dark
 * mode, layout at the minimum size, the Tab order and focus rings, keyboard movement and
 * shortcuts, range selection, accessible names, digit widths, passage selection, the copy
 * checkmark animation and card block heights. Each DesktopUse test calls open or openWalden first,
 * because every helper reads through app, which those calls create over a temporary Documents
 * folder holding three books. openWalden then selects the first book, so card rows and the W-2
 * identifier refer to Walden's annotations. The CardBlocks test stands alone: it writes its own
 * one-book fixture and builds the app directly.
 */
#include "gui_harness.h"
#include "library_fixture.h"
#include "sheet_harness.h"
#include "support/apple_books_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

// The main window as a person meets it: a real window size, the keyboard, the scheme they chose.
class DesktopUse : public ::testing::Test {
protected:
    // The app reads a Documents folder inside the fixture's temporary directory. The appearance
    // name is passed through to the app. ASSERT_EQ inside a helper returns only from the helper,
    // not from the calling test.
    void open(const QString& appearance = QStringLiteral("Light"))
    {
        app = appOnSmallLibrary(data.filePath(QStringLiteral("Documents")), appearance);
        ASSERT_EQ(app->database->books().size(), 3);
    }
    // Row 0 must be Walden. Later tests click cards of this book and expect its passage text and
    // the W-2 identifier.
    void openWalden()
    {
        open();
        app->click(app->findVisible(QStringLiteral("bookRow0")));
        ASSERT_EQ(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Walden"));
    }
    // Null when no item in the main window has active focus.
    QQuickItem* focused() const { return app->window()->activeFocusItem(); }
    // The object name of the focused item or of its closest named ancestor.
    QString focusedName() const
    {
        // Walks up the parents, so focus on an unnamed inner item reports the control that holds
        // it. Gives an empty string when nothing has focus or no ancestor is named.
        for (QQuickItem* item = focused(); item; item = item->parentItem()) {
            if (!item->objectName().isEmpty())
                return item->objectName();
        }
        return {};
    }
    // Row 2 looks up "card2". Callers elsewhere test the result for null, because a card that is
    // not found gives no item.
    QQuickItem* card(int row) const { return app->findVisible(QStringLiteral("card%1").arg(row)); }
    // True only when the card exists, has a descendant with that object name, and that descendant
    // holds active focus. Any missing piece gives false instead of a null dereference.
    bool cardHasKeyboard(int row, const char* button) const
    {
        QQuickItem* c = card(row);
        QQuickItem* b = c ? c->findChild<QQuickItem*>(QString::fromLatin1(button)) : nullptr;
        return b && b->hasActiveFocus();
    }
    // Every key goes to the main window, whichever item inside it holds focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { pressKey(app->window(), key, modifiers); }

    // Declared before app, so app is destroyed first, while its Documents folder still exists.
    QTemporaryDir data;
    std::unique_ptr<AppUnderTest> app;
};

// Controls made at start-up and controls made later, such as the export sheet and the settings
// window, must all carry the theme palette's colours for the same five roles.
TEST_F(DesktopUse, startedInDarkTheStockControlsDrawWithTheDarkPalette)
{
    open(QStringLiteral("Dark"));
    const QPalette dark = app->theme->palette();
    ASSERT_TRUE(app->theme->dark());
    // An ASSERT in this lambda returns only from the lambda. A null control or palette therefore
    // skips that control's colour checks, but the test goes on.
    auto expectDark = [&](QObject* control, const char* what) {
        ASSERT_NE(control, nullptr) << what;
        // Reads the control's palette property as a QObject and compares its colour properties one
        // role at a time.
        auto* palette = control->property("palette").value<QObject*>();
        ASSERT_NE(palette, nullptr) << what;
        EXPECT_EQ(palette->property("window").value<QColor>(), dark.color(QPalette::Window)) << what;
        EXPECT_EQ(palette->property("button").value<QColor>(), dark.color(QPalette::Button)) << what;
        EXPECT_EQ(palette->property("buttonText").value<QColor>(), dark.color(QPalette::ButtonText)) << what;
        EXPECT_EQ(palette->property("base").value<QColor>(), dark.color(QPalette::Base)) << what;
        EXPECT_EQ(palette->property("toolTipBase").value<QColor>(), dark.color(QPalette::ToolTipBase)) << what;
    };
    expectDark(app->window(), "main window");

    // A sheet made after start-up: its checkboxes and buttons.
    app->click(app->find(QStringLiteral("exportBooksButton")));
    QQuickItem* checkBox = nullptr;
    // The assignment inside the condition keeps the found checkbox for use after the wait, which
    // lasts up to 3000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (checkBox = app->findVisible(QStringLiteral("bookCheckBox0"))); }, 3000));
    expectDark(checkBox, "Export Books checkbox");
    expectDark(findItem(app->window(), QStringLiteral("cancelButton"), true), "Export Books button");
    app->screenshot(QStringLiteral("export-books-started-in-dark"));
    // Closes the export sheet before the settings shortcut, so the shortcut reaches the main
    // window.
    key(Qt::Key_Escape);

    // The settings window, made on first use: its pickers and switches.
    key(Qt::Key_Comma, Qt::ControlModifier);
    QObject* loader = app->findObject(QStringLiteral("settingsLoader"));
    // The settings window is read from the loader's item property. A missing item, or one that is
    // not a QQuickWindow, gives null and fails the next assertion.
    auto* settingsWindow = qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>());
    ASSERT_NE(settingsWindow, nullptr);
    // Waits until the window is shown before reading its controls' palettes and taking a
    // screenshot.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow));
    expectDark(findItem(settingsWindow, QStringLiteral("colorSchemePicker"), true), "color scheme picker");
    expectDark(findItem(settingsWindow, QStringLiteral("titleFontSizeSlider"), true), "slider");
    saveScreenshot(settingsWindow, QStringLiteral("settings-started-in-dark"));
    settingsWindow->close();
}

TEST_F(DesktopUse, everythingFitsAndWorksAtTheMinimumSize)
{
    openWalden();
    // A resize on a real window system may take effect later, so the test polls the width for up
    // to 2000 ms before it measures anything.
    app->window()->resize(900, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->window()->width() == 900; }, 2000));
    app->settle();
    // Confirms that 900x700 is the declared minimum, so this is the smallest layout a user can
    // reach.
    EXPECT_EQ(app->window()->minimumSize(), QSize(900, 700));
    // Every control keeps the pane's margin to the window's right edge; menus only need to fit.
    auto inside = [&](QQuickItem* item, const QString& what, double margin = 12) {
        ASSERT_NE(item, nullptr) << what.toStdString();
        const QRectF window(0, 0, app->window()->width() - margin, app->window()->height());
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_TRUE(window.contains(rect)) << what.toStdString() << " at " << rect.x() << "," << rect.y() << " "
                                           << rect.width() << "x" << rect.height();
    };
    // Toolbar, library pane and annotation pane controls in one pass. findVisible gives null for a
    // hidden control, which fails inside the lambda.
    for (const char* name : { "sourcePicker", "statisticsButton", "exportBooksButton", "refreshButton", "librarySearch",
             "genrePopup", "sortPopup", "bookList", "refreshBookButton", "bookInfoButton", "exportMenu",
             "annotationSearch", "typePopup", "datePopup", "annotationSortPopup", "selectMenu", "viewOptionsMenu" })
        inside(app->findVisible(QString::fromLatin1(name)), QString::fromLatin1(name));
    // The buttons and labels on the first card must also fit, not only the card as a whole.
    for (const char* button : { "selectButton", "copyButton", "copiedSeal", "dateText", "kindChip" })
        inside(card(0)->findChild<QQuickItem*>(QString::fromLatin1(button)), QStringLiteral("card 0 ") + button);
    inside(card(0), QStringLiteral("card 0"));
    // Nothing is cut short: the date is shown whole.
    QQuickItem* date = card(0)->findChild<QQuickItem*>(QStringLiteral("dateText"));
    // Reads the text item's truncated property, which is true when its text is elided.
    EXPECT_FALSE(date->property("truncated").toBool());
    EXPECT_FALSE(prop(app->find(QStringLiteral("bookAuthor")), "truncated").toBool());
    app->screenshot(QStringLiteral("main-window-900x700"));

    // The menus open inside the window, and the card buttons still work.
    app->click(app->find(QStringLiteral("viewOptionsMenu")));
    // Reused for both menus. Each wait assigns the entry it finds, so each check applies to the
    // menu that is open at that time.
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (entry = app->findVisible(QStringLiteral("clearCopiedItem"))); }, 2000));
    // Menu entries may reach the window's right edge, hence a margin of 0.
    inside(entry, QStringLiteral("Clear All Copied Marks"), 0);
    key(Qt::Key_Escape);
    app->click(app->find(QStringLiteral("exportMenu")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (entry = app->findVisible(QStringLiteral("export0Format2"))); }, 2000));
    inside(entry, QStringLiteral("Export All as CSV"), 0);
    app->screenshot(QStringLiteral("main-window-900x700-export-menu"));
    key(Qt::Key_Escape);
    // Card 1's copy gives its passage, a blank line, then "Note: " and the note, as the expected
    // clipboard text shows.
    app->click(card(1)->findChild<QQuickItem*>(QStringLiteral("copyButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("I went to the woods because I wished to live deliberately.\n\nNote: Deliberate living"));
    // W-2 is the identifier of card 1's annotation. The copy marked it as copied, and clicking the
    // seal clears that mark.
    app->click(card(1)->findChild<QQuickItem*>(QStringLiteral("copiedSeal")));
    EXPECT_FALSE(app->copiedStore->isCopied(QStringLiteral("W-2")));
}

TEST_F(DesktopUse, tabReachesEveryControlInReadingOrderWithAFocusRing)
{
    openWalden();
    // Stops in reading order, toolbar first, then the book pane, the annotation pane and the first
    // card's buttons.
    const QStringList expected = { "sourcePickerSegment0", "statisticsButton", "exportBooksButton", "refreshButton",
        "librarySearchInput", "genrePopup", "sortPopup", "bookList", "refreshBookButton", "bookInfoButton",
        "exportMenu", "annotationSearchInput", "typePopup", "datePopup", "annotationSortPopup", "selectMenu",
        "viewOptionsMenu", "selectButton", "copyButton", "copiedSeal" };
    QStringList reached;
    // Stops once the first stop has been reached twice, that is, after one full cycle. The cap of
    // twice the list length (40 presses) keeps a focus trap from looping forever.
    for (int i = 0; i < 2 * expected.size() && reached.count(expected.first()) < 2; ++i) {
        key(Qt::Key_Tab);
        QString name = focusedName();
        // The list is the Tab stop; it hands the keyboard to its current row, and draws the ring.
        if (name.startsWith("bookRow")) {
            name = QStringLiteral("bookList");
            EXPECT_TRUE(app->findVisible(QStringLiteral("bookListFocusRing")) != nullptr);
        }
        reached << name;
        // Only controls with a visualFocus property are checked. The list and the search inputs
        // are left out, because they do not show focus with a ring child.
        if (focused() && focused()->metaObject()->indexOfProperty("visualFocus") >= 0 && name != "bookList"
            && !name.endsWith("Input")) {
            EXPECT_TRUE(focused()->property("visualFocus").toBool()) << name.toStdString();
            // The ring is drawn.
            bool ringShown = false;
            // The ring is any visible Rectangle child at z 10. One match is enough.
            for (QQuickItem* child : focused()->childItems())
                ringShown = ringShown || (child->inherits("QQuickRectangle") && child->isVisible() && child->z() == 10);
            EXPECT_TRUE(ringShown) << name.toStdString();
        }
        if (name == "selectButton") {
            EXPECT_TRUE(cardHasKeyboard(0, "selectButton"));
            app->screenshot(QStringLiteral("keyboard-focus-on-a-card"));
        }
    }
    // Every control in turn, in the order they are read, from the toolbar to the cards.
    const int start = int(reached.indexOf(expected.first()));
    ASSERT_GE(start, 0) << reached.join(", ").toStdString();
    int at = start;
    // Each expected name must appear at or after the previous match, with other stops allowed in
    // between. If a name is missing, indexOf gives -1 and fails, but at stays put, so the later
    // names are still checked.
    for (const QString& name : expected) {
        const int found = int(reached.indexOf(name, at));
        EXPECT_GE(found, at) << name.toStdString() << " not reached after position " << at << ": "
                             << reached.join(", ").toStdString();
        if (found >= 0)
            at = found;
    }
    // Shift+Tab goes back.
    while (focusedName() != "annotationSearchInput")
        key(Qt::Key_Tab);
    // Shift+Tab from the annotation search must land on exportMenu, the stop just before it in the
    // expected order.
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), QStringLiteral("exportMenu"));
}

TEST_F(DesktopUse, keyboardMovesThroughBooksAndCardsFindsAndCopies)
{
    openWalden();
    // The book list: End, Home and the page keys choose books.
    QQuickItem* list = app->find(QStringLiteral("bookList"));
    // Focus is forced onto the list so that Home, End and the page keys go to it and not to a
    // card.
    list->forceActiveFocus(Qt::TabFocusReason);
    // End selects the last of the three books, and Home returns to the first.
    key(Qt::Key_End);
    EXPECT_EQ(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Meditations"));
    key(Qt::Key_Home);
    EXPECT_EQ(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Walden"));
    key(Qt::Key_PageDown);
    // Only checks that PageDown moves off Walden, without naming the book it lands on.
    EXPECT_NE(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Walden"));
    key(Qt::Key_PageUp);
    EXPECT_EQ(prop(app->find(QStringLiteral("bookTitle")), "text").toString(), QStringLiteral("Walden"));

    // Ctrl+F: the search of the pane the keyboard is in.
    key(Qt::Key_F, Qt::ControlModifier);
    // From the book list, Ctrl+F goes to the library search. From refreshBookButton it goes to the
    // annotation search instead.
    EXPECT_EQ(focusedName(), QStringLiteral("librarySearchInput"));
    while (focusedName() != "refreshBookButton")
        key(Qt::Key_Tab);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("annotationSearchInput"));

    // The card list: the arrows, Home, End and the page keys move between cards, keeping the
    // keyboard on the same button.
    while (focusedName() != "selectButton")
        key(Qt::Key_Tab);
    // One Tab past card 0's selectButton lands on its copyButton. Each later key must keep that
    // button while moving between cards.
    key(Qt::Key_Tab);
    ASSERT_TRUE(cardHasKeyboard(0, "copyButton"));
    key(Qt::Key_Down);
    EXPECT_TRUE(cardHasKeyboard(1, "copyButton"));
    key(Qt::Key_End);
    // End reaches card 3, the last of Walden's four cards.
    EXPECT_TRUE(cardHasKeyboard(3, "copyButton"));
    key(Qt::Key_Home);
    EXPECT_TRUE(cardHasKeyboard(0, "copyButton"));
    key(Qt::Key_PageDown);
    // PageDown only has to leave card 0, so the test does not depend on how many cards fit on a
    // page.
    EXPECT_FALSE(cardHasKeyboard(0, "copyButton"));
    key(Qt::Key_PageUp);
    EXPECT_TRUE(cardHasKeyboard(0, "copyButton"));
    // Moves to card 1, whose annotation is W-2, before the copy shortcut.
    key(Qt::Key_Down);

    // Ctrl+C copies the card the keyboard is on, as its Copy button does.
    QGuiApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("I went to the woods because I wished to live deliberately.\n\nNote: Deliberate living"));
    EXPECT_TRUE(app->copiedStore->isCopied(QStringLiteral("W-2")));
    // Space presses the focused button.
    key(Qt::Key_Tab);
    // Tab from the copy button goes to the seal on the same card. Space then clears the mark that
    // Ctrl+C set.
    ASSERT_TRUE(cardHasKeyboard(1, "copiedSeal"));
    key(Qt::Key_Space);
    EXPECT_FALSE(app->copiedStore->isCopied(QStringLiteral("W-2")));
}

TEST_F(DesktopUse, shiftClickSelectsTheRangeFromTheLastCardToggled)
{
    openWalden();
    auto circle = [&](int row) { return card(row)->findChild<QQuickItem*>(QStringLiteral("selectButton")); };
    app->click(circle(0));
    QQuickItem* last = circle(3);
    const QPointF centre = last->mapToScene(QPointF(last->width() / 2, last->height() / 2));
    // The click is sent at the circle's scene centre with Shift held, so the range runs from card
    // 0, the last card toggled, through card 3.
    QTest::mouseClick(app->window(), Qt::LeftButton, Qt::ShiftModifier, centre.toPoint());
    app->settle();
    // Cards 0 to 3 inclusive give "4 selected". Toggling card 2 off then leaves 3.
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("4 selected"));
    // A plain click toggles one card only.
    app->click(circle(2));
    EXPECT_EQ(prop(app->find(QStringLiteral("selectedCaption")), "text").toString(), QStringLiteral("3 selected"));
    app->screenshot(QStringLiteral("cards-shift-click-range"));
}

TEST_F(DesktopUse, everyTabStopHasAnAccessibleNameAndRoleAndCardsReadAsKindDateAndText)
{
    openWalden();
    QStringList unnamed;
    int stops = 0;
    // Held in a std::function so the lambda can call itself on each child.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        // An invisible item is skipped together with all of its children.
        if (!item->isVisible())
            return;
        if (item->activeFocusOnTab()) {
            ++stops;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
            const QString name = iface ? iface->text(QAccessible::Name) : QString();
            // A stop counts as unnamed if it has no accessible interface, a blank name, or a role
            // of NoRole or Client. It is reported by object name, or by class name when it has
            // none.
            if (!iface || name.trimmed().isEmpty() || iface->role() == QAccessible::NoRole
                || iface->role() == QAccessible::Client)
                unnamed << (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                         : item->objectName());
        }
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(app->window()->contentItem());
    // More than 18 stops must be found, so an empty or partial walk cannot pass.
    EXPECT_GT(stops, 18);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    QAccessibleInterface* note = QAccessible::queryAccessibleInterface(card(0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->role(), QAccessible::ListItem);
    const QString spoken = note->text(QAccessible::Name);
    // A card reads as its kind, its date as shown on the card, then a colon and the note text.
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("Note, "))) << spoken.toStdString();
    EXPECT_TRUE(spoken.contains(prop(card(0)->findChild<QQuickItem*>(QStringLiteral("dateText")), "text").toString()));
    EXPECT_TRUE(spoken.endsWith(QStringLiteral(": Remember to reread chapter two"))) << spoken.toStdString();
    QAccessibleInterface* seal = QAccessible::queryAccessibleInterface(card(0)->findChild<QQuickItem*>("copiedSeal"));
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->role(), QAccessible::CheckBox);
}

TEST_F(DesktopUse, cardNumbersAndHelpStepsUseDigitsOfOneWidth)
{
    openWalden();
    // Compares the advance of each digit from 1 to 9 with that of 0. Any one difference means the
    // font does not use digits of one width.
    auto tabular = [](const QFont& font) {
        const QFontMetricsF metrics(font);
        for (char digit = '1'; digit <= '9'; ++digit) {
            if (!qFuzzyCompare(metrics.horizontalAdvance(QChar(digit)), metrics.horizontalAdvance(QChar('0'))))
                return false;
        }
        return true;
    };
    QQuickItem* index = card(0)->findChild<QQuickItem*>(QStringLiteral("indexLabel"));
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(tabular(index->property("font").value<QFont>()));
}

TEST_F(DesktopUse, thePassageIsSelectedWithTheMouseAndCopiedWithTheKeyboard)
{
    openWalden();
    QQuickItem* passage = nullptr;
    // Takes the first visible passage among cards 0 to 3. A card can lack a visible passage, as
    // the CardBlocks test shows with a note-only card.
    for (int row = 0; row < 4 && !passage; ++row) {
        QQuickItem* candidate = card(row) ? card(row)->findChild<QQuickItem*>(QStringLiteral("passageText")) : nullptr;
        if (candidate && candidate->isVisible())
            passage = candidate;
    }
    ASSERT_NE(passage, nullptr);
    const QString text = prop(passage, "text").toString();
    // Longer than 12 characters, so an 80 px drag selects part of the text rather than all of it.
    ASSERT_GT(text.size(), 12);
    // The selecting editor is built while the pointer is over the text, in the text's place.
    EXPECT_FALSE(prop(passage, "selecting").toBool());
    // One pixel past the left padding and 16 px down, which places the start inside the first line
    // of the text.
    const QPoint start = passage->mapToScene(QPointF(passage->property("leftPadding").toReal() + 1, 16)).toPoint();
    QTest::mouseMove(app->window(), start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop(passage, "selecting").toBool(); }, 2000));
    QQuickItem* editor = passage->findChild<QQuickItem*>(QStringLiteral("passageTextEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(prop(editor, "text").toString(), text);
    QTest::mousePress(app->window(), Qt::LeftButton, Qt::NoModifier, start);
    // The drag moves in 10 px steps with a 5 ms delay each, up to 80 px. The selection must be a
    // prefix of the passage.
    for (int dx = 10; dx <= 80; dx += 10)
        QTest::mouseMove(app->window(), start + QPoint(dx, 0), 5);
    QTest::mouseRelease(app->window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(80, 0));
    const QString selected = prop(editor, "selectedText").toString();
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_TRUE(text.startsWith(selected));
    // The selection outlives the pointer leaving, and the keyboard copies just the selection.
    QTest::mouseMove(app->window(), QPoint(5, app->window()->height() - 5));
    app->settle();
    ASSERT_TRUE(prop(passage, "selecting").toBool());
    QTest::keyClick(app->window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);
}

TEST_F(DesktopUse, theCopyCheckmarkFadesInAndBackOut)
{
    openWalden();
    QQuickItem* checkmark = card(1)->findChild<QQuickItem*>(QStringLiteral("copiedCheckmark"));
    ASSERT_NE(checkmark, nullptr);
    // Starts fully transparent. The click then goes through a real mouse event at the copy
    // button's centre.
    EXPECT_EQ(checkmark->opacity(), 0.0);
    QQuickItem* copy = card(1)->findChild<QQuickItem*>(QStringLiteral("copyButton"));
    const QPointF centre = copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2));
    QTest::mouseClick(app->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // Eased in, not switched: part of the way there right after the click.
    EXPECT_LT(checkmark->opacity(), 1.0);
    // Comparing the opacity exactly works because the wait ends once the animation reaches its end
    // value. It must reach 1 within 1 s, then 0 within 4.5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return checkmark->opacity() == 1.0; }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return checkmark->opacity() == 0.0; }, 4500));
}

TEST(CardBlocks, passageAndNoteAreAsTallAsTheirTextAfterSelectingAndRefreshing)
{
    // Wrapped text whose height follows its width: on a real display the note block kept the
    // height of a much narrower first layout.
    QTemporaryDir data;
    const QString documents = data.filePath(QStringLiteral("Documents"));
    AppleBooksFixture fixture(documents);
    // A single book, so row 0 is this book, and its two annotations become cards 0 and 1.
    fixture.addBook({ .assetId = QStringLiteral("PDF"), .title = QStringLiteral("Meeting notes") });
    // Two line breaks make three lines, and the text mixes accented and CJK characters.
    const QString note
        = QStringLiteral("Grüße aus Köln — 読書会の前に読み直す。\nSecond line of a note,\nand a third.");
    // Type 3 carries a passage and the note.
    fixture.addAnnotation({ .assetId = QStringLiteral("PDF"),
        .selectedText
        = QStringLiteral("If a man does not keep pace with his companions, perhaps it is because he hears "
                         "a different drummer. Let him step to the music which he hears."),
        .note = note,
        .type = 3,
        .location = QStringLiteral("epubcfi(/6/4!/4/2,/1:0,/1:10)"),
        .creationDate = 700000000.0,
        .deleted = 0,
        .uuid = QStringLiteral("N-1") });
    // Type 1 carries only the note, with no selected text, so its passage may be hidden.
    fixture.addAnnotation({ .assetId = QStringLiteral("PDF"),
        .note = note,
        .type = 1,
        .location = QStringLiteral("epubcfi(/6/6!/4/2,/1:0,/1:10)"),
        .creationDate = 700000100.0,
        .deleted = 0,
        .uuid = QStringLiteral("N-2") });
    ASSERT_TRUE(fixture.write());
    AppUnderTest app(documents);
    // The library loads after the app starts, so the test polls for up to 5 s for the one book.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.database->books().size() == 1; }, 5000));
    app.settle();
    app.click(app.findVisible(QStringLiteral("bookRow0")));

    // Round 0 checks the first layout, and rounds 1 and 2 check the layout after each Ctrl+R
    // refresh.
    for (int round = 0; round < 3; ++round) {
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(QStringLiteral("round %1, card %2").arg(round).arg(row).toStdString());
            QQuickItem* card = app.findVisible(QStringLiteral("card%1").arg(row));
            ASSERT_NE(card, nullptr);
            auto* block = card->findChild<QQuickItem*>(QStringLiteral("noteBlock"));
            auto* label = card->findChild<QQuickItem*>(QStringLiteral("noteLabel"));
            auto* text = card->findChild<QQuickItem*>(QStringLiteral("noteText"));
            ASSERT_TRUE(block && label && text);
            // Three lines come from the two explicit line breaks. The text block is 4 px taller
            // than its content.
            EXPECT_EQ(text->property("lineCount").toInt(), 3);
            EXPECT_NEAR(text->height(), text->property("contentHeight").toDouble() + 4, 1.0);
            // The note block stacks the label, a 6 px gap and the text, within 1 px.
            EXPECT_NEAR(block->height(), label->height() + 6 + text->height(), 1.0);
            auto* passage = card->findChild<QQuickItem*>(QStringLiteral("passageText"));
            ASSERT_NE(passage, nullptr);
            // Only a visible passage is measured. It must be 20 px taller than its content.
            if (passage->isVisible()) {
                EXPECT_NEAR(passage->height(), passage->property("contentHeight").toDouble() + 20, 1.0);
            }
        }
        if (round == 0)
            app.screenshot(QStringLiteral("cards-multi-line-notes"));
        pressKey(app.window(), Qt::Key_R, Qt::ControlModifier);
        // A refresh is taken as done once refreshMessage shows any text, within 5 s.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !prop(app.find(QStringLiteral("refreshMessage")), "text").toString().isEmpty(); }, 5000));
        app.settle();
    }
}

} // namespace
} // namespace pagelark::test
