/*
 * Drives the statistics and diagnostics sheets through their QML and reads the values, texts and
 * geometry of named visible items. Each test opens a sheet by file in a fresh host window over a
 * LibraryRig's store. The Sheets fixture exposes the theme to the engine, makes the host window,
 * and gives every sheet the rig's database as its database property. Tests fill the rig before
 * opening a sheet. A missing item makes value() return an empty result rather than crash, so a
 * wrong name shows up as a failed comparison.
 */
#include "gui_harness.h"
#include "library_rig.h"
#include "sheet_harness.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace pagelark::test {
namespace {

class Sheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Exposed before the host window is created from the engine, so the window and every sheet
        // made in it can reach the theme.
        exposeServices(engine, { &theme });
        // At 760 by 720 the diagnostics layout test expects the four summary cards two by two,
        // each wider than 100 pixels.
        host = createHostWindow(engine, 760, 720);
        ASSERT_NE(host, nullptr);
    }
    // TearDown runs before the members are destroyed, so the host goes while the engine that made
    // it still exists.
    void TearDown() override { delete host; }

    QObject* open(const char* file)
    {
        // Every sheet gets the rig's database as its database property, wrapped as a QObject
        // pointer so QML can use it.
        return openSheet(host, QString::fromLatin1(file),
            { { QStringLiteral("database"), QVariant::fromValue<QObject*>(&rig.database) } });
    }
    // Only visible items count, so a hidden row or section reads as absent; the null checks on
    // rankedBook4, orphanRow21 and orphanSection rely on that.
    QQuickItem* item(const QString& name) { return findItem(host, name, true); }
    // The property defaults to value, which the stat and diagnostic cards carry; other items are
    // read by naming theirs, such as text, share or tint.
    QVariant value(const QString& name, const char* property = "value")
    {
        QQuickItem* i = item(name);
        // For a missing item the invalid QVariant becomes an empty string or an invalid colour, so
        // the comparison fails instead of dereferencing null.
        return i ? i->property(property) : QVariant();
    }
    void screenshots(const QString& name)
    {
        saveScreenshot(host, name + QStringLiteral("-light"));
        // The 50 ms wait lets the dark scheme repaint before the second shot; Light is set back so
        // the checks that follow see the scheme they started with.
        theme.setAppearance(QStringLiteral("Dark"));
        QTest::qWait(50);
        saveScreenshot(host, name + QStringLiteral("-dark"));
        theme.setAppearance(QStringLiteral("Light"));
    }

    // Members are destroyed in reverse order, so the engine goes before the theme exposed to it
    // and before the rig whose database the sheets hold.
    LibraryRig rig;
    Theme theme { false };
    QQmlApplicationEngine engine;
    QQuickWindow* host = nullptr;
};

TEST_F(Sheets, statisticsSummariseTheWholeLoadedLibrary)
{
    // Eight annotations over three books: five entries share one value and the other three are
    // each distinct, giving the 5/1/1/1 split the kind rows check. C has no title.
    rig.addBook(QStringLiteral("A"), QStringLiteral("Walden"), { 2, 2, 3, 1, 0 });
    rig.addBook(QStringLiteral("B"), QStringLiteral("Emma"), { 2, 2 });
    rig.addBook(QStringLiteral("C"), QString(), { 2 });
    rig.load();
    QObject* sheet = open("StatsView.qml");
    ASSERT_NE(sheet, nullptr);

    EXPECT_EQ(value(QStringLiteral("statCard_Total Books")).toString(), "3");
    EXPECT_EQ(value(QStringLiteral("statCard_Total Annotations")).toString(), "8");
    EXPECT_EQ(value(QStringLiteral("statCard_Total Words")).toString(), QString::number(rig.database.totalWords()));
    EXPECT_EQ(value(QStringLiteral("statCard_Avg per Book")).toString(), "2"); // 8 / 3, truncated
    // Three ranked rows in the store's order, two dividers between them.
    EXPECT_NE(item(QStringLiteral("rankedBook3")), nullptr);
    EXPECT_EQ(item(QStringLiteral("rankedBook4")), nullptr);
    // C has the fewest annotations and an empty title, so it ranks third and shows Unknown Title
    // in place of a title.
    EXPECT_NE(findItemWithText(item(QStringLiteral("rankedBook3")), QStringLiteral("Unknown Title")), nullptr);
    int dividers = 0;
    // Each row that holds a visible divider adds one; three rows with dividers only between them
    // give 2.
    for (QQuickItem* row : item(QStringLiteral("mostAnnotatedList"))->childItems())
        dividers += findItem(row, QStringLiteral("rankDivider"), true) != nullptr;
    EXPECT_EQ(dividers, 2);
    // Kinds in their fixed order, shares truncated: 5 of 8 is 62%.
    EXPECT_EQ(value(QStringLiteral("typeRow_Highlights"), "share").toString(), "(62%)");
    EXPECT_EQ(value(QStringLiteral("typeRow_Notes + Highlights"), "share").toString(), "(12%)");
    EXPECT_EQ(value(QStringLiteral("typeRow_Notes"), "share").toString(), "(12%)");
    EXPECT_EQ(value(QStringLiteral("typeRow_Other"), "share").toString(), "(12%)");
    screenshots(QStringLiteral("statistics"));

    // Done closes the sheet, and opened turns false within 2 s.
    click(item(QStringLiteral("doneButton")));
    EXPECT_TRUE(waitFor([&] { return !sheet->property("opened").toBool(); }, 2000));
}

TEST_F(Sheets, statisticsOfAnEmptyLibrary)
{
    // Nothing is added to the rig: books and the average both read 0, and the ranked list and kind
    // rows are not shown.
    open("StatsView.qml");
    EXPECT_EQ(value(QStringLiteral("statCard_Total Books")).toString(), "0");
    EXPECT_EQ(value(QStringLiteral("statCard_Avg per Book")).toString(), "0");
    EXPECT_EQ(item(QStringLiteral("rankedBook1")), nullptr);
    EXPECT_EQ(item(QStringLiteral("typeRow_Highlights")), nullptr);
}

TEST_F(Sheets, diagnosticsRunWhenOpenedAndListTheFirstTwentyOrphans)
{
    // B has no annotations, so only A counts under Books with Annotations.
    rig.addBook(QStringLiteral("A"), QStringLiteral("Walden"), { 2, 2 });
    rig.addBook(QStringLiteral("B"), QStringLiteral("Emma"), {});
    // Two digits each, so the text order of the ids matches their numbers, 01 to 21.
    for (int i = 1; i <= 21; ++i)
        rig.addAnnotations(QStringLiteral("ORPHAN-%1").arg(i, 2, 10, QLatin1Char('0')), { 2 });
    // A deleted annotation and one with neither text nor note. Both count in the 25 total (2 + 21
    // + 2) and show under excluded_deleted and excluded_empty.
    rig.fixture.addAnnotation({ .assetId = QStringLiteral("A"), .selectedText = QStringLiteral("gone"), .deleted = 1 });
    rig.fixture.addAnnotation({ .assetId = QStringLiteral("A") }); // no text, no note
    // Written to the fixture files without a load; the sheet's run reads the databases once it
    // opens.
    ASSERT_TRUE(rig.fixture.write());

    open("DatabaseDiagnosticsView.qml");
    // Results come from the run that opening the sheet starts, so the test waits up to 5 s for
    // them to appear.
    ASSERT_TRUE(waitFor([&] { return item(QStringLiteral("diagnosticsResults")) != nullptr; }, 5000));
    const QList<std::pair<QString, QString>> cards = {
        { "Books in Database", "2" },
        { "Total Annotations", "25" },
        { "Books with Annotations", "1" },
        { "Orphaned Annotations", "21" },
    };
    for (const auto& [title, expected] : cards)
        EXPECT_EQ(value(QStringLiteral("diagnosticCard_") + title).toString(), expected) << title.toStdString();
    // With orphans present the card takes the theme's orange; without them it is gray, as the last
    // test checks.
    EXPECT_EQ(value(QStringLiteral("diagnosticCard_Orphaned Annotations"), "tint").value<QColor>(), theme.orange());
    EXPECT_EQ(value(QStringLiteral("excluded_deleted")).toString(), "1");
    EXPECT_EQ(value(QStringLiteral("excluded_empty")).toString(), "1");

    EXPECT_EQ(value(QStringLiteral("orphanTotal"), "text").toString(), "21 total");
    EXPECT_EQ(value(QStringLiteral("orphanRow1"), "assetId").toString(), "ORPHAN-01");
    EXPECT_EQ(value(QStringLiteral("orphanRow20"), "assetId").toString(), "ORPHAN-20");
    // Only the first twenty orphans get rows; the twenty-first is counted in the closing … and 1
    // more line.
    EXPECT_EQ(item(QStringLiteral("orphanRow21")), nullptr);
    EXPECT_EQ(value(QStringLiteral("orphanMore"), "text").toString(), "... and 1 more");
    // Both paths must equal the fixture's files, so the sheet names the files the run read.
    EXPECT_EQ(value(QStringLiteral("booksPath"), "text").toString(), rig.fixture.libraryPath());
    EXPECT_EQ(value(QStringLiteral("annotationsPath"), "text").toString(), rig.fixture.annotationsPath());
    screenshots(QStringLiteral("diagnostics-results"));
}

TEST_F(Sheets, diagnosticsSurviveColourSchemeChangesWithTheSummaryLaidOutTwoByTwo)
{
    // The summary's grid crashed Qt's layout when the theme changed under it.
    if (auto passed = runInChildProcess()) {
        EXPECT_TRUE(*passed);
        return;
    }
    rig.addBook(QStringLiteral("A"), QStringLiteral("Walden"), { 2, 2, 3 });
    ASSERT_TRUE(rig.fixture.write());
    QObject* sheet = open("DatabaseDiagnosticsView.qml");
    ASSERT_TRUE(waitFor([&] { return item(QStringLiteral("diagnosticsResults")) != nullptr; }, 5000));
    // Three dark and light round trips, 30 ms apart, while the results are on screen.
    for (int round = 0; round < 3; ++round) {
        theme.setAppearance(QStringLiteral("Dark"));
        QTest::qWait(30);
        theme.setAppearance(QStringLiteral("Light"));
        QTest::qWait(30);
    }
    // A second run replaces the results under the changed theme, and the scheme is left dark for
    // the geometry check.
    rig.database.runDiagnostics();
    ASSERT_TRUE(waitFor([&] { return item(QStringLiteral("diagnosticsResults")) != nullptr; }, 5000));
    theme.setAppearance(QStringLiteral("Dark"));
    QTest::qWait(100);

    QList<QRectF> cards;
    for (const char* title :
        { "Books in Database", "Total Annotations", "Books with Annotations", "Orphaned Annotations" }) {
        QQuickItem* card = item(QStringLiteral("diagnosticCard_") + QString::fromLatin1(title));
        ASSERT_NE(card, nullptr) << title;
        // Scene rectangles, so cards in different rows and columns compare in one coordinate
        // frame.
        cards << card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    }
    // One book with three annotations gives 3.
    EXPECT_EQ(value(QStringLiteral("diagnosticCard_Total Annotations")).toString(), "3");
    // Two columns, two rows, none drawn over another.
    EXPECT_DOUBLE_EQ(cards[0].top(), cards[1].top());
    EXPECT_DOUBLE_EQ(cards[0].left(), cards[2].left());
    EXPECT_GT(cards[2].top(), cards[0].bottom());
    for (int i = 0; i < cards.size(); ++i) {
        EXPECT_GT(cards[i].width(), 100);
        for (int j = i + 1; j < cards.size(); ++j)
            EXPECT_FALSE(cards[i].intersects(cards[j])) << i << " and " << j;
    }
    saveScreenshot(host, QStringLiteral("diagnostics-after-scheme-changes-dark"));
    QMetaObject::invokeMethod(sheet, "close");
}

TEST_F(Sheets, diagnosticsWithoutOrphansAndWithAMissingDatabase)
{
    rig.addBook(QStringLiteral("A"), QStringLiteral("Walden"), { 2 });
    ASSERT_TRUE(rig.fixture.write());
    QObject* sheet = open("DatabaseDiagnosticsView.qml");
    ASSERT_TRUE(waitFor([&] { return item(QStringLiteral("diagnosticsResults")) != nullptr; }, 5000));
    // With no orphans the orphan section is hidden, the count is 0 and the tint is gray.
    EXPECT_EQ(item(QStringLiteral("orphanSection")), nullptr);
    EXPECT_EQ(value(QStringLiteral("diagnosticCard_Orphaned Annotations")).toString(), "0");
    EXPECT_EQ(value(QStringLiteral("diagnosticCard_Orphaned Annotations"), "tint").value<QColor>(), theme.gray());
    click(item(QStringLiteral("doneButton")));
    ASSERT_TRUE(waitFor([&] { return !sheet->property("opened").toBool(); }, 2000));

    // Without the annotations file the run fails, and the sheet says why.
    ASSERT_TRUE(QFile::remove(rig.fixture.annotationsPath()));
    rig.database.runDiagnostics();
    // Reopening shows the failed run's error in place of results.
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(waitFor([&] { return item(QStringLiteral("diagnosticsError")) != nullptr; }, 5000));
    const QString message = value(QStringLiteral("diagnosticsErrorMessage"), "text").toString();
    // Only the frame of the message is fixed; which database it names comes from the store.
    EXPECT_TRUE(message.startsWith("Diagnostic failed: ") && message.endsWith(" database not found."))
        << message.toStdString();
    screenshots(QStringLiteral("diagnostics-error"));
}

} // namespace
} // namespace pagelark::test
