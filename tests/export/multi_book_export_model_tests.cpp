/*
 * Exercises the model behind choosing several books for one export: which rows are ticked, the
 * chosen format, and the file it writes. For each test the fixture builds a fresh model over three
 * fixture books under a pinned locale, with Qt's model tester attached so every change is checked
 * against the item-model rules as it happens. Ticks made through setData, setIncluded or the
 * select/deselect-all calls drive the summary, the button states and the combined text, which is
 * compared with combinedText over the same books.
 */
#include "export/multi_book_export_model.h"

#include "export/multi_book_export.h"
#include "export_fixture.h"
#include "support/pinned_locale.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using namespace pagelark;

namespace {

class MultiBookExportModelTest : public ::testing::Test {
protected:
    // Declared before the model because members are built in declaration order and destroyed in
    // reverse, so the locale stays pinned for the whole life of the model.
    test::PinnedLocale pinned;
    MultiBookExportModel model;
    // Fatal mode stops the test at the first broken model rule instead of only logging it.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };

    // From the counts below, Walden carries 5 annotations and the untitled book none, so the
    // middle book has 1: 6 in all, and 5 once the middle book is unticked.
    void SetUp() override { model.setBooks({ test::walden(), test::quotedTitle(), test::untitled() }); }

    QVariant value(int row, int role) const { return model.data(model.index(row), role); }
};

TEST_F(MultiBookExportModelTest, StartsWithEveryBookTickedAndMarkdown)
{
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.summary(), QStringLiteral("3 of 3 books \u00B7 6 annotations"));
    // Select All is offered only while some book is unticked, so it starts disabled.
    EXPECT_FALSE(model.canSelectAll());
    EXPECT_TRUE(model.canDeselectAll());
    EXPECT_TRUE(model.canExport());
    EXPECT_EQ(model.format(), ExportFormat::Markdown);
    EXPECT_EQ(model.suggestedFileName(), "Library Annotations.md");

    EXPECT_EQ(value(0, MultiBookExportModel::TitleRole), "Walden");
    // A book with no title or author shows placeholder wording rather than empty text.
    EXPECT_EQ(value(2, MultiBookExportModel::TitleRole), "Unknown Title");
    EXPECT_EQ(value(2, MultiBookExportModel::AuthorRole), "Unknown Author");
    EXPECT_EQ(value(0, MultiBookExportModel::AnnotationCountRole), 5);
    EXPECT_EQ(value(0, MultiBookExportModel::AnnotationCountHelpRole), "5 annotations");
    EXPECT_EQ(value(1, MultiBookExportModel::IncludedRole), true);
}

TEST_F(MultiBookExportModelTest, TicksDriveTheSummaryButtonsAndText)
{
    QSignalSpy changed(&model, &MultiBookExportModel::selectionChanged);
    model.deselectAll();
    EXPECT_EQ(model.summary(), QStringLiteral("0 of 3 books \u00B7 0 annotations"));
    EXPECT_TRUE(model.canSelectAll());
    EXPECT_FALSE(model.canDeselectAll());
    EXPECT_FALSE(model.canExport());

    // setData on IncludedRole and setIncluded both set a tick; setData returns whether the edit
    // was taken.
    ASSERT_TRUE(model.setData(model.index(2), true, MultiBookExportModel::IncludedRole));
    model.setIncluded(0, true);
    EXPECT_EQ(model.summary(), QStringLiteral("2 of 3 books \u00B7 5 annotations"));
    EXPECT_EQ(value(1, MultiBookExportModel::IncludedRole), false);
    // At least one signal from deselectAll and one per tick; more are allowed.
    EXPECT_GE(changed.count(), 3);

    // The selection keeps the list's order, whatever order the ticks came in.
    model.setFormat(ExportFormat::PlainText);
    EXPECT_EQ(model.suggestedFileName(), "Library Annotations.txt");
    // The ticks came for row 2 and then row 0, yet Walden still comes before the untitled book.
    EXPECT_EQ(model.combinedText(), combinedText({ test::walden(), test::untitled() }, ExportFormat::PlainText));

    model.selectAll();
    EXPECT_EQ(model.selectedBookCount(), 3);
    model.setFormat(ExportFormat::Csv);
    EXPECT_EQ(model.format(), ExportFormat::Csv);
    model.setFormat(ExportFormat(7)); // names no format: ignored
    EXPECT_EQ(model.format(), ExportFormat::Csv);
}

TEST_F(MultiBookExportModelTest, ExportWritesTheFileOrReportsWhyAndKeepsTheSelection)
{
    QTemporaryDir folder;
    model.setIncluded(1, false);
    const QString path = folder.filePath("Library Annotations.md");
    // A file URL is passed here and a plain path below; the empty string means the write
    // succeeded, and any other result is the error text.
    EXPECT_EQ(model.exportTo(QUrl::fromLocalFile(path).toString()), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QString::fromUtf8(file.readAll()), combinedText({ test::walden(), test::untitled() }, ExportFormat::Markdown));

    // No folder named missing exists, so the write fails; the message names the path, and the two
    // ticked books stay ticked.
    const QString error = model.exportTo(folder.filePath("missing/out.md"));
    EXPECT_TRUE(error.contains("missing/out.md")) << error.toStdString();
    EXPECT_EQ(model.selectedBookCount(), 2);
}

} // namespace
