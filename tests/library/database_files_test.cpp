/*
 * Tests how AppleBooksReader finds and opens the two Apple Books databases. It checks which files
 * locateDatabaseFiles picks under a granted or default folder, and how damaged files are reported
 * by loadLiveLibrary, fetchAnnotations and collectDiagnostics without being changed. It also
 * checks how a locked database is waited for, and that no FIFO is opened. The fixture class wires
 * a temporary profile and root into UserDefaults, DataFolderAccess and AppleBooksReader in that
 * order. Each test rebuilds the files it needs, then points access at them for this run.
 */
#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "library/database_diagnostics.h"
#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "support/apple_books_fixture.h"
#include "support/child_process.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include <sys/stat.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// Relative to the root, since access is given root/home as its home folder.
const QString defaultDocuments = QStringLiteral("home/Library/Containers/com.apple.iBooksX/Data/Documents");

class DatabaseFilesTest : public ::testing::Test {
protected:
    // Initialised in declaration order: defaults, then access with root/home as its home, then
    // reader on access.
    DatabaseFilesTest()
        : defaults(AppPaths::userDefaultsFile())
        , access(defaults, root.filePath(QStringLiteral("home")))
        , reader(access)
    { }

    QString path(const QString& relative) const { return root.filePath(relative); }

    // Creates an empty file and its parent folders; for locating, the name alone matters.
    void touch(const QString& relative)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        // An ASSERT in a void helper ends only the helper, not the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // A small but real library: one book with enough annotations to span several pages.
    AppleBooksFixture writeFixture(const QString& documents)
    {
        AppleBooksFixture fixture(path(documents));
        fixture.addBook({ .assetId = QStringLiteral("B"), .title = QStringLiteral("Book") });
        // Each text is its sentence four times over, and each location has its own even spine
        // step, from 2 for i = 0 to 600 for i = 299.
        for (int i = 0; i < 300; ++i) {
            fixture.addAnnotation({ .assetId = QStringLiteral("B"),
                .selectedText = QStringLiteral("A passage long enough to fill pages, number %1.").arg(i).repeated(4),
                .location = QStringLiteral("epubcfi(/6/%1!/4/2,/1:0,/1:9)").arg(2 * i + 2) });
        }
        EXPECT_TRUE(fixture.write());
        // Returned so callers can reach libraryPath and annotationsPath.
        return fixture;
    }

    TempProfile profile;
    QTemporaryDir root;
    UserDefaults defaults;
    DataFolderAccess access;
    AppleBooksReader reader;
};

} // namespace

TEST_F(DatabaseFilesTest, locatesTheDatabaseFiles)
{
    // Each case gives the files to create under the root, the folder set for this run (unset means
    // the default), and either the two paths expected or the error expected.
    struct Case {
        const char* name;
        QStringList files;
        std::optional<QString> granted;
        std::optional<QString> library, annotations; // both set on success
        DatabaseError error = DatabaseError::queryFailed;
    };
    const QString bk = QStringLiteral("BKLibrary/BKLibrary-1-1.sqlite");
    const QString ae = QStringLiteral("AEAnnotation/AEAnnotation_v1_local.sqlite");
    const QString dflt = defaultDocuments + u'/';
    // The library file must sit in a BKLibrary folder and end exactly in ".sqlite". Of several
    // names, the greatest in plain string order wins, so "1-2" beats "1-10". Hidden folders and
    // .epub packages are not searched. If the granted folder lacks either file, both come from the
    // default folder.
    const Case cases[] = {
        { "granted copy", { "copy/" + bk, "copy/" + ae, dflt + bk, dflt + ae }, "copy", "copy/" + bk, "copy/" + ae },
        { "greatest name in plain string order",
            { "copy/BKLibrary/BKLibrary-1-2.sqlite", "copy/BKLibrary/BKLibrary-1-10.sqlite", "copy/" + ae }, "copy",
            "copy/BKLibrary/BKLibrary-1-2.sqlite", "copy/" + ae },
        { "extension must be exactly sqlite",
            { "copy/BKLibrary/BKLibrary.sqlite", "copy/BKLibrary/BKLibrary.SQLITE",
                "copy/BKLibrary/BKLibrary.sqlite-wal", "copy/BKLibrary/BKLibraryZ.sqlite-shm", "copy/" + ae },
            "copy", "copy/BKLibrary/BKLibrary.sqlite", "copy/" + ae },
        { "only wrong extensions",
            { "copy/BKLibrary/BKLibrary.SQLITE", "copy/BKLibrary/BKLibrary-1.sqlite-wal", "copy/" + ae }, "copy", {},
            {}, DatabaseError::booksNotFound },
        { "found deeper down", { "copy/Mac/Documents/" + bk, "copy/Mac/Documents/" + ae }, "copy",
            "copy/Mac/Documents/" + bk, "copy/Mac/Documents/" + ae },
        { "half a grant uses the default for both", { "copy/" + ae, dflt + bk, dflt + ae }, "copy", dflt + bk,
            dflt + ae },
        { "granted folder is itself BKLibrary", { "copy/" + bk, "copy/" + ae, dflt + bk, dflt + ae }, "copy/BKLibrary",
            dflt + bk, dflt + ae },
        { "hidden folders are skipped", { "copy/.Trash/" + bk, "copy/.Trash/" + ae }, "copy", {}, {},
            DatabaseError::booksNotFound },
        { "package insides are skipped", { "copy/Saved.epub/" + bk, "copy/Saved.epub/" + ae }, "copy", {}, {},
            DatabaseError::booksNotFound },
        { "no grant uses the default", { dflt + bk, dflt + ae }, {}, dflt + bk, dflt + ae },
        { "empty folder", {}, "copy", {}, {}, DatabaseError::booksNotFound },
        { "wrong shape", { "copy/BKLibrary-1-1.sqlite", "copy/AEAnnotation_v1_local.sqlite", "copy/Books/x.sqlite" },
            "copy", {}, {}, DatabaseError::booksNotFound },
        { "no annotations file", { "copy/" + bk, dflt + bk, dflt + "AEAnnotation/notes.txt" }, "copy", {}, {},
            DatabaseError::annotationsNotFound },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty root plus the copy folder, so no file left from an
        // earlier case can be found.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(path(QStringLiteral("copy")));
        for (const QString& file : c.files)
            touch(file);
        // nullopt clears the previous case's run folder, so the default location applies.
        access.setFolderForThisRun(c.granted ? std::optional<QString>(path(*c.granted)) : std::nullopt);

        const auto located = reader.locateDatabaseFiles();
        if (c.library) {
            ASSERT_TRUE(located.ok()) << qPrintable(description(located.error()));
            EXPECT_EQ(located.value().library, path(*c.library));
            EXPECT_EQ(located.value().annotations, path(*c.annotations));
        } else {
            ASSERT_FALSE(located.ok());
            EXPECT_EQ(located.error(), c.error);
            // loadLiveLibrary and fetchAnnotations must fail with the same error as locating.
            EXPECT_EQ(reader.loadLiveLibrary(false).error(), c.error);
            EXPECT_EQ(reader.fetchAnnotations(QStringLiteral("B")).error(), c.error);
        }
    }
}

TEST_F(DatabaseFilesTest, reportsBadDatabasesWithoutChangingThem)
{
    enum Which { library, annotations };
    struct Case {
        const char* name;
        Which which;
        // Damages the chosen file in place, after the fixture is written and before the reader
        // sees it.
        std::function<void(const QString& file)> breakFile;
        const char* description; // SQLite's reason follows the sentence
        bool diagnosticsReadIt = true; // false: a column the diagnostics never read
    };
    // Makes a breaker that replaces the whole file with the given bytes; an empty array leaves a
    // zero-byte file.
    const auto overwrite = [](const QByteArray& bytes) {
        return [bytes](const QString& file) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
    };
    // Cuts the file to half its size plus 1000 bytes, keeping its start but losing later pages.
    const auto truncate = [](const QString& file) { QFile(file).resize(QFileInfo(file).size() / 2 + 1000); };
    // Makes a breaker that runs one SQL statement on the file through executeSql.
    const auto sql = [](const char* statement) {
        return [statement](const QString& file) { ASSERT_TRUE(executeSql(file, QString::fromUtf8(statement))); };
    };
    // 1760 bytes of plain text: 40 copies of a 44-byte line.
    const QByteArray text = QByteArray("These are my reading notes, not a database.\n").repeated(40);
    const Case cases[] = {
        { "library is not a database", library, overwrite(text), "Cannot open Books database file." },
        { "annotations are not a database", annotations, overwrite(text), "Cannot open Annotations database file." },
        { "empty library file", library, overwrite({}), "Database query failed: no such table: ZBKLIBRARYASSET." },
        // SQLite deletes the log beside a zero-byte database, even on a read-only connection.
        { "empty library file beside its log", library,
            [&](const QString& file) {
                overwrite("a log that must stay")(file + QStringLiteral("-wal"));
                overwrite({})(file);
            },
            "Database query failed: no such table: ZBKLIBRARYASSET." },
        { "truncated annotations", annotations, truncate, "Database query failed: database disk image is malformed." },
        { "library table missing", library, sql("DROP TABLE ZBKLIBRARYASSET"),
            "Database query failed: no such table: ZBKLIBRARYASSET." },
        { "annotations table missing", annotations, sql("DROP TABLE ZAEANNOTATION"),
            "Database query failed: no such table: ZAEANNOTATION." },
        { "library column missing", library, sql("ALTER TABLE ZBKLIBRARYASSET DROP COLUMN ZEPUBID"),
            "Database query failed: no such column: ZEPUBID.", false },
        { "annotations column missing", annotations, sql("ALTER TABLE ZAEANNOTATION DROP COLUMN ZANNOTATIONSTYLE"),
            "Database query failed: no such column: ZANNOTATIONSTYLE.", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("Documents"))).removeRecursively();
        const AppleBooksFixture fixture = writeFixture(QStringLiteral("Documents"));
        // Only the file the case names is damaged; the other database stays valid.
        c.breakFile(c.which == library ? fixture.libraryPath() : fixture.annotationsPath());
        access.setFolderForThisRun(path(QStringLiteral("Documents")));

        // Taken before any read and compared at the end: loading, fetching and diagnosing must
        // leave every file under Documents, logs included, as it was.
        const auto before = snapshotFiles(path(QStringLiteral("Documents")));
        const auto loaded = reader.loadLiveLibrary(true);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(description(loaded.error()), QString::fromUtf8(c.description));
        if (c.which == annotations) {
            const auto fetched = reader.fetchAnnotations(QStringLiteral("B"));
            ASSERT_FALSE(fetched.ok());
            EXPECT_EQ(description(fetched.error()), QString::fromUtf8(c.description));
        }
        // Diagnostics say what is wrong instead of counting part of a database.
        const auto diagnosed = collectDiagnostics(reader);
        // Diagnostics succeed exactly when the dropped column is one they never read, and
        // otherwise fail with the load's description.
        EXPECT_EQ(diagnosed.ok(), !c.diagnosticsReadIt);
        if (!diagnosed.ok()) {
            EXPECT_EQ(description(diagnosed.error()), QString::fromUtf8(c.description));
        }
        EXPECT_EQ(snapshotFiles(path(QStringLiteral("Documents"))), before);
    }
}

TEST_F(DatabaseFilesTest, waitsForALockedDatabaseThenGivesUp)
{
    const AppleBooksFixture fixture = writeFixture(QStringLiteral("Documents"));
    access.setFolderForThisRun(path(QStringLiteral("Documents")));

    // In WAL mode a writer in the middle of a transaction does not keep readers out: the
    // reader sees the last committed state.
    {
        // A second raw SQLite connection plays the writer that holds an open transaction.
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(fixture.annotationsPath()).constData(), &writer), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM ZAEANNOTATION;", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto loaded = reader.loadLiveLibrary(false);
        ASSERT_TRUE(loaded.ok());
        // All 300 rows are seen because the writer's delete is not committed.
        EXPECT_EQ(loaded.value().first().annotations.size(), 300);
        // Rolled back so the next part starts from all 300 rows.
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
    }

    // In rollback-journal mode an exclusive lock keeps readers out; the reader waits a few
    // seconds and then reports the failure instead of hanging.
    ASSERT_TRUE(executeSql(fixture.annotationsPath(), QStringLiteral("PRAGMA journal_mode=DELETE")));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fixture.annotationsPath()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(writer, "BEGIN EXCLUSIVE; DELETE FROM ZAEANNOTATION;", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto loaded = reader.loadLiveLibrary(false);
    ASSERT_FALSE(loaded.ok());
    // The reader's sentence comes first, then SQLite's reason.
    EXPECT_EQ(description(loaded.error()), QStringLiteral("Database query failed: database is locked."));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    // Once the lock is gone the same reader loads again, so a timed-out read leaves nothing behind
    // that blocks later loads.
    EXPECT_TRUE(reader.loadLiveLibrary(false).ok());
}

TEST_F(DatabaseFilesTest, neverOpensAFifo)
{
    // Opening a FIFO for reading waits for a writer that never comes: each case runs in a child
    // that is killed if it hangs.
    struct Case {
        const char* name;
        const char* fifo; // below the annotations folder, or a link there to a FIFO elsewhere
        bool link;
        const char* error; // empty: the real files load
    };
    // The first case links a library name that sorts above the real one to a FIFO, yet the real
    // library must load. The other two put a FIFO where SQLite looks for the annotations log or
    // journal, and opening must then fail with the given sentence.
    const Case cases[] = {
        { "link to a FIFO with the greatest library name", "../BKLibrary/BKLibrary-9.sqlite", true, "" },
        { "FIFO as the write-ahead log", "AEAnnotation_v10312011_1727_local.sqlite-wal", false,
            "Cannot open Annotations database file." },
        { "link to a FIFO as the rollback journal", "AEAnnotation_v10312011_1727_local.sqlite-journal", true,
            "Cannot open Annotations database file." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root.path()).removeRecursively();
        const AppleBooksFixture fixture = writeFixture(QStringLiteral("Documents"));
        access.setFolderForThisRun(path(QStringLiteral("Documents")));
        // The path sits beside the annotations database, so "../BKLibrary/..." reaches the library
        // folder next to it.
        const QString target = QFileInfo(fixture.annotationsPath()).absolutePath() + u'/' + QString::fromUtf8(c.fifo);
        const QString fifo = c.link ? path(QStringLiteral("elsewhere.fifo")) : target;
        // For a link case the FIFO is made under the root, outside Documents, and linked to the
        // target name.
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        if (c.link) {
            ASSERT_TRUE(QFile::link(fifo, target));
        }

        // Runs all three reads in a child, whose exit code is 0 on the expected outcome, 1 if the
        // real files failed to load, and 2 if the error was not reported as expected.
        const auto outcome = exitCodeInChild([&] {
            const auto loaded = reader.loadLiveLibrary(false);
            const auto fetched = reader.fetchAnnotations(QStringLiteral("B"));
            const auto diagnosed = collectDiagnostics(reader);
            const QString expected = QString::fromUtf8(c.error);
            if (expected.isEmpty())
                return loaded.ok() && loaded.value().first().annotations.size() == 300 && fetched.ok() && diagnosed.ok()
                    ? 0
                    : 1;
            const bool reported = !loaded.ok() && description(loaded.error()) == expected && !fetched.ok()
                && description(fetched.error()) == expected && !diagnosed.ok();
            return reported ? 0 : 2;
        });
        EXPECT_EQ(outcome, 0) << "no outcome: the child hung or crashed";
    }
}
