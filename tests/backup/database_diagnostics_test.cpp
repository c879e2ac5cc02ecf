/*
 * Tests collectDiagnostics against databases that ReaderRig's fixture writes. It checks the counts
 * a load keeps and leaves out. It also checks that a truncated, non-database or missing file is
 * reported as an error rather than as partial counts.
 */
#include "library/apple_books_reader.h"
#include "library/database_diagnostics.h"
#include "support/reader_rig.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// ReaderRig supplies the fixture and reader members the tests use by name.
class DiagnosticsTest : public ::testing::Test, protected ReaderRig { };

} // namespace

// Seven annotations, then 21 orphans, then a second row for ORPHAN-00, make the 29 expected in
// total. Only .deleted = 1 counts as deleted; the DUP row with .deleted = 2 does not. The 23 asset
// ids are A, DUP and the 21 orphans. The 22 annotations without books match the 21 orphan rows
// plus the second ORPHAN-00 row.
TEST_F(DiagnosticsTest, countsWhatALoadKeepsAndLeavesOut)
{
    fixture.addBook({ .assetId = "A", .title = QStringLiteral("A") });
    fixture.addBook({ .assetId = "DUP" });
    fixture.addBook({ .assetId = "DUP" });
    fixture.addBook({ .assetId = "UNUSED" });
    fixture.addBook({ .assetId = "", .assetIdIsNull = true });
    fixture.addAnnotation({ .assetId = "A", .selectedText = QStringLiteral("kept") });
    fixture.addAnnotation({ .assetId = "A", .selectedText = QString(), .note = QStringLiteral("n") });
    fixture.addAnnotation({ .assetId = "A", .selectedText = QStringLiteral("deleted"), .deleted = 1 });
    fixture.addAnnotation({ .assetId = "A", .selectedText = QString() });
    fixture.addAnnotation({ .assetId = "A" });
    fixture.addAnnotation({ .assetId = "DUP", .selectedText = QStringLiteral("x"), .deleted = 2 });
    fixture.addAnnotation({ .assetId = std::nullopt, .selectedText = QStringLiteral("no asset") });
    // Numbers are padded to two digits, so "ORPHAN-00" is the first orphan id.
    for (int n = 0; n < 21; ++n)
        fixture.addAnnotation({ .assetId = QStringLiteral("ORPHAN-%1").arg(n, 2, 10, QLatin1Char('0')),
            .selectedText = QStringLiteral("t") });
    fixture.addAnnotation({ .assetId = "ORPHAN-00", .note = QStringLiteral("second") });
    ASSERT_TRUE(fixture.write());

    const auto result = collectDiagnostics(reader);
    ASSERT_TRUE(result.ok());
    const DatabaseDiagnosticInfo& info = result.value();
    EXPECT_EQ(info.booksDBPath, fixture.libraryPath());
    EXPECT_EQ(info.annotationsDBPath, fixture.annotationsPath());
    EXPECT_EQ(info.totalBooksInDB, 4);
    EXPECT_EQ(info.assetIdsInBooks.size(), 4);
    EXPECT_EQ(info.totalAnnotationsInDB, 29);
    EXPECT_EQ(info.deletedAnnotations, 1);
    EXPECT_EQ(info.emptyAnnotations, 2);
    EXPECT_EQ(info.booksWithAnnotations, 3) << "A once, DUP twice";
    EXPECT_EQ(info.assetIdsInAnnotations.size(), 23);
    ASSERT_EQ(info.orphanedAssetIds.size(), 21);
    EXPECT_EQ(info.orphanedAssetIds.first(), "ORPHAN-00");
    EXPECT_EQ(info.annotationsWithoutBooks, 22);
    const QJsonObject json = toJson(info);
    EXPECT_EQ(json.size(), 11);
    EXPECT_EQ(json.value("orphanedAssetIds").toArray().size(), 21);
}

TEST_F(DiagnosticsTest, aDamagedDatabaseIsReportedNotCountedInPart)
{
    fixture.addBook({ .assetId = "A" });
    // 400 long passages fill enough pages that halving the file keeps some rows readable.
    for (int n = 0; n < 400; ++n)
        fixture.addAnnotation(
            { .assetId = "A", .selectedText = QStringLiteral("A passage to fill pages. ").repeated(8) });
    ASSERT_TRUE(fixture.write());

    // Pages missing from the end: the first rows read, then the scan fails.
    QFile::resize(fixture.annotationsPath(), QFileInfo(fixture.annotationsPath()).size() / 2);
    const auto truncated = collectDiagnostics(reader);
    // If the call wrongly succeeds, the message shows how many of the 400 rows it counted.
    ASSERT_FALSE(truncated.ok()) << "counted " << truncated.value().totalAnnotationsInDB << " of 400";
    EXPECT_EQ(description(truncated.error()), "Database query failed: database disk image is malformed.");

    // Overwrites the annotations file with plain bytes, which gives a different error from the
    // truncated file.
    QFile broken(fixture.annotationsPath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("this is not a database, just some bytes that are long enough to look like a header....");
    broken.close();
    const auto notADatabase = collectDiagnostics(reader);
    ASSERT_FALSE(notADatabase.ok());
    EXPECT_EQ(description(notADatabase.error()), "Cannot open Annotations database file.");

    // With the library file gone, the error names the books database.
    QFile::remove(fixture.libraryPath());
    const auto missing = collectDiagnostics(reader);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(description(missing.error()), "Books database not found.");
}
