#include "backup/backup_file.h"
#include "support/apple_books_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QJsonDocument json() const { return QJsonDocument::fromJson(out.toUtf8()); }
};

// The real pagelark-cli on a fixture library, with its own home and profile.
class BackupCliTest : public ::testing::Test {
protected:
    BackupCliTest() { writeLibrary({ "MOBY", "WALDEN" }); }

    void writeLibrary(const QStringList& assetIds, bool withLastHighlight = true)
    {
        QDir(documents()).removeRecursively();
        AppleBooksFixture fixture(documents());
        for (const QString& id : assetIds) {
            fixture.addBook({ .assetId = id, .title = "Title " + id, .author = "Author " + id });
            for (const int step : { 100, 8, 22 }) {
                if (step == 22 && !withLastHighlight && id == "WALDEN")
                    continue;
                fixture.addAnnotation({ .assetId = id,
                    .selectedText = QStringLiteral("%1 at %2").arg(id).arg(step),
                    .location = QStringLiteral("epubcfi(/6/%1[c]!/4/2,/1:0,/1:5)").arg(step),
                    .uuid = QStringLiteral("%1-%2").arg(id).arg(step) });
            }
        }
        fixture.addAnnotation({ .assetId = "ORPHAN", .selectedText = QStringLiteral("lost") });
        ASSERT_TRUE(fixture.write());
    }

    QString documents() const { return root.filePath("Documents"); }
    QString backupFile() const { return root.filePath("profile/data/PagelarkBackup.json"); }

    CliRun run(QStringList args, bool withDataFolder = true)
    {
        if (withDataFolder)
            args << "--data-folder" << documents();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root.filePath("home"));
        environment.insert("PAGELARK_PROFILE_DIR", root.filePath("profile"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PAGELARK_CLI_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

    QTemporaryDir root;
};

} // namespace

TEST_F(BackupCliTest, liveLoadsFeedTheBackupUnlessToldNotTo)
{
    CliRun status = run({ "backup", "status", "--json" }, false);
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_EQ(status.json()["bookCount"].toInt(), 0);
    EXPECT_TRUE(status.json()["lastBackupDate"].isNull());
    EXPECT_EQ(status.json()["file"].toString(), backupFile());

    ASSERT_EQ(run({ "books", "--no-backup" }).exitCode, 0);
    EXPECT_FALSE(QFile::exists(backupFile()));

    ASSERT_EQ(run({ "books" }).exitCode, 0);
    status = run({ "backup", "status" }, false);
    EXPECT_TRUE(status.out.contains("Books:        2")) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains("Annotations:  6"));
    EXPECT_TRUE(status.out.contains(QDir::toNativeSeparators(backupFile())));
    EXPECT_FALSE(status.out.contains("never"));
}

TEST_F(BackupCliTest, theBackupSourceShowsWhatAppleBooksNoLongerHas)
{
    EXPECT_EQ(run({ "books", "--source", "backup" }).err.trimmed(),
        "The backup is empty. Load your library from Apple Books at least once to populate it.");
    const CliRun merged = run({ "backup", "merge" });
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    EXPECT_TRUE(merged.out.contains("Merged 2 books with 6 annotations")) << merged.out.toStdString();

    writeLibrary({ "WALDEN" }, false); // MOBY deleted, one WALDEN highlight deleted
    const CliRun live = run({ "books", "--json" });
    ASSERT_EQ(live.json().array().size(), 1);

    const CliRun fromBackup = run({ "--source", "backup", "books", "--json" });
    ASSERT_EQ(fromBackup.exitCode, 0) << fromBackup.err.toStdString();
    EXPECT_EQ(fromBackup.json().array().size(), 2);
    const CliRun walden = run({ "book", "WALDEN", "--source", "backup", "--json" });
    ASSERT_EQ(walden.exitCode, 0) << walden.err.toStdString();
    QStringList order;
    for (const QJsonValue a : walden.json()["annotations"].toArray())
        order << a["annotationUuid"].toString();
    EXPECT_EQ(order, (QStringList { "WALDEN-8", "WALDEN-22", "WALDEN-100" }));

    EXPECT_EQ(run({ "books", "--source", "elsewhere" }).exitCode, 2);
}

TEST_F(BackupCliTest, saveFailuresAreReportedAndCopiesAreExact)
{
    // A regular file where the data folder should be.
    QDir().mkpath(root.filePath("profile"));
    QFile blocker(root.filePath("profile/data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun failed = run({ "backup", "merge" });
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err.count("Failed to save backup: "), 1) << failed.err.toStdString();
    const CliRun noCopy = run({ "backup", "save-copy", root.filePath("copy.json") });
    EXPECT_EQ(noCopy.exitCode, 1);
    EXPECT_TRUE(noCopy.err.startsWith("Failed to export backup: "));

    ASSERT_TRUE(QFile::remove(root.filePath("profile/data")));
    ASSERT_EQ(run({ "backup", "merge" }).exitCode, 0);
    const CliRun copied = run({ "backup", "save-copy", root.filePath("copy.json") });
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    QFile original(backupFile()), copy(root.filePath("copy.json"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_EQ(run({ "backup", "save-copy" }).exitCode, 2);
    EXPECT_EQ(run({ "backup", "rewind" }).exitCode, 2);
}

TEST_F(BackupCliTest, diagnosticsPrintTheFiguresAndPaths)
{
    const CliRun text = run({ "diagnostics" });
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    for (const char* line : { "Books in Database:       2", "Total Annotations:       7", "Orphaned Annotations:    1",
             "Deleted annotations: 0", "Orphaned Asset IDs", "    1. ORPHAN",
             "Books Database: ", "The book hasn't been fully synced" })
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(line))) << line << "\n" << text.out.toStdString();

    const CliRun json = run({ "diagnostics", "--json" });
    EXPECT_EQ(json.json().object().size(), 11);
    EXPECT_EQ(json.json()["orphanedAssetIds"].toArray().size(), 1);
    EXPECT_TRUE(json.json()["annotationsDBPath"].toString().startsWith(documents()));

    QDir(documents()).removeRecursively();
    QDir().mkpath(documents());
    const CliRun missing = run({ "diagnostics" });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.trimmed(), "Diagnostic failed: Books database not found.");
}
