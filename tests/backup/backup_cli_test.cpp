/*
 * Runs the real pagelark-cli as a child process against an Apple Books fixture library and checks
 * its exit codes, stdout, stderr and the backup file it leaves behind. HOME and
 * PAGELARK_PROFILE_DIR point into a per-test temporary directory. The fixture builds the library
 * in its constructor, and run() starts one command and gathers a CliRun. startHeldWhileReading()
 * freezes a command with SIGSTOP once /proc shows it holding a given file open, so another command
 * can finish in between; the test then resumes it with SIGCONT. largeBackup() encodes a backup big
 * enough that reading it takes a noticeable time. The tests rely on Linux /proc, mkfifo, POSIX
 * signals and a per-process file size limit.
 */
#include "backup/backup_file.h"
#include "support/apple_books_fixture.h"
#include "support/child_process.h"
#include "support/file_contents.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// A backup of `books` books ("BIG-<n>") with `perBook` annotations each: large enough that
// reading and decoding it takes a while.
QByteArray largeBackup(int books, int perBook)
{
    BackupFile file;
    file.lastUpdated = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    for (int b = 0; b < books; ++b) {
        // Each book gets the id "BIG-<b>", so largeBackup(1500, 25) yields BIG-0 through BIG-1499,
        // the ids a later test looks up.
        BackupBook book { QStringLiteral("BIG-%1").arg(b), QStringLiteral("Title %1").arg(b), "Author", "Essays", {} };
        for (int n = 0; n < perBook; ++n) {
            AnnotationRecord a;
            a.assetId = book.assetId;
            a.type = 2;
            // The uuid "<assetId>-<n>" is unique across the whole backup, so 1500 books of 25 give
            // exactly 37500 entries; the tests' annotation totals depend on there being no
            // collisions.
            a.annotationUuid = QStringLiteral("%1-%2").arg(book.assetId).arg(n);
            a.selectedText = QStringLiteral("A passage long enough to pass for a real highlight, number %1.").arg(n);
            // 2n+2 gives each annotation its own location: n=0 gives /6/2 and n=1 gives /6/4.
            a.locationText = QStringLiteral("epubcfi(/6/%1[c]!/4/2,/1:0,/1:60)").arg(2 * n + 2);
            a.location = 0;
            // Creation dates step by one per annotation: n=3 gives 760000003.5.
            a.creationDate = 760000000.5 + n;
            // Annotations are keyed by uuid; the optional was set just above, so dereferencing it
            // here is sound.
            book.annotations.insert(*a.annotationUuid, a);
        }
        file.books.insert(book.assetId, book);
    }
    return encodeBackupFile(file);
}

// Whether process `pid` has the file at `canonicalPath` open right now.
bool hasOpen(qint64 pid, const QByteArray& canonicalPath)
{
    // Each entry under /proc/<pid>/fd is a symlink to whatever file that descriptor refers to.
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd/";
    DIR* entries = ::opendir(folder.constData());
    // A process that has gone or cannot be inspected reads as not holding the file, and the caller
    // keeps polling.
    if (!entries)
        return false;
    bool found = false;
    // readlink does not NUL-terminate, so the returned length bounds the comparison; a target
    // longer than 4096 bytes is cut short and never matches.
    char target[4096];
    while (const dirent* entry = ::readdir(entries)) {
        // "." and ".." are not symlinks, so readlink fails on them and the length check below
        // skips them.
        const ssize_t length = ::readlink((folder + entry->d_name).constData(), target, sizeof target);
        // Link targets are resolved paths, so the caller must pass a canonical path for this
        // comparison to ever match.
        if (length > 0 && QByteArrayView(target, length) == canonicalPath) {
            found = true;
            break;
        }
    }
    ::closedir(entries);
    return found;
}

// Outcome of one CLI invocation, with both output streams decoded as UTF-8.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    // Output that is not JSON gives a null document; lookups then yield undefined values and the
    // assertion fails instead of crashing.
    QJsonDocument json() const { return QJsonDocument::fromJson(out.toUtf8()); }
};

// The real pagelark-cli on a fixture library, with its own home and profile.
class BackupCliTest : public ::testing::Test {
protected:
    // Every test starts with MOBY and WALDEN, three highlights each, plus one orphan annotation.
    BackupCliTest() { writeLibrary({ "MOBY", "WALDEN" }); }

    // Rollback mode spares SQLite its 32 KB shared-memory file under a small file size limit.
    void writeLibrary(const QStringList& assetIds, bool withLastHighlight = true, bool rollbackJournal = false)
    {
        // The folder is cleared first, so a rewrite replaces the library rather than adding to it.
        QDir(documents()).removeRecursively();
        AppleBooksFixture fixture(documents());
        for (const QString& id : assetIds) {
            fixture.addBook({ .assetId = id, .title = "Title " + id, .author = "Author " + id });
            // Steps are added out of location order (100, 8, 22); the backup test expects
            // WALDEN-8, WALDEN-22, WALDEN-100, which shows the order comes from location, not
            // insertion.
            for (const int step : { 100, 8, 22 }) {
                // withLastHighlight=false drops only WALDEN-22, the deleted highlight that the
                // backup is expected to mark.
                if (step == 22 && !withLastHighlight && id == "WALDEN")
                    continue;
                fixture.addAnnotation({ .assetId = id,
                    .selectedText = QStringLiteral("%1 at %2").arg(id).arg(step),
                    .location = QStringLiteral("epubcfi(/6/%1[c]!/4/2,/1:0,/1:5)").arg(step),
                    .uuid = QStringLiteral("%1-%2").arg(id).arg(step) });
            }
        }
        // An annotation whose asset has no book row. This gives the figures the tests check: 2
        // books, 6 annotations in books, 7 in the database, 1 orphaned.
        fixture.addAnnotation({ .assetId = "ORPHAN", .selectedText = QStringLiteral("lost") });
        ASSERT_TRUE(fixture.write());
        // This runs after write(), so the switch applies to the database files just written.
        if (rollbackJournal) {
            ASSERT_TRUE(leaveWriteAheadLogMode(fixture));
        }
    }

    QString documents() const { return root.filePath("Documents"); }
    // The path that status must report, inside the profile directory passed through
    // PAGELARK_PROFILE_DIR.
    QString backupFile() const { return root.filePath("profile/data/PagelarkBackup.json"); }

    void start(QProcess& process, QStringList args, bool withDataFolder = true)
    {
        // Commands that only touch the backup (status, import, save-copy) run without a data
        // folder, which shows they need no library.
        if (withDataFolder)
            args << "--data-folder" << documents();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both home and profile live under root, so each test starts with no backup, and
        // QTemporaryDir removes everything when the fixture is destroyed.
        environment.insert("HOME", root.filePath("home"));
        environment.insert("PAGELARK_PROFILE_DIR", root.filePath("profile"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PAGELARK_CLI_PATH), args);
    }

    // A crash reads as exit code -1. `fileSizeLimit` caps every file the command writes.
    CliRun run(QStringList args, bool withDataFolder = true, rlim_t fileSizeLimit = 0)
    {
        QProcess process;
        // Zero means no limit is set on the process.
        if (fileSizeLimit)
            limitFileSize(process, fileSizeLimit);
        start(process, std::move(args), withDataFolder);
        // A timeout is recorded as a failure, but the captured output is still returned so the
        // test can report it.
        EXPECT_TRUE(process.waitForFinished(60000));
        // An abnormal exit maps to -1, so a test expecting 0, 1 or 2 fails on a crash.
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
    }

    // Starts pagelark-cli with `args` and stops it while it has `file` open, `prepare` having run
    // before each try. On a busy machine the moment may be missed: then it is tried again.
    bool startHeldWhileReading(
        QProcess& process, const QStringList& args, const QString& file, const std::function<void()>& prepare)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            // An attempt that missed the moment left its process running unstopped, so it must
            // finish before the QProcess is reused.
            if (attempt > 0 && !process.waitForFinished(60000))
                return false;
            // prepare runs before canonicalization because canonicalFilePath() returns an empty
            // string for a file that does not exist yet.
            prepare();
            const QByteArray canonical = QFileInfo(file).canonicalFilePath().toUtf8();
            start(process, args, false);
            if (!process.waitForStarted())
                return false;
            // Polls for up to ten seconds per attempt, for at most ten attempts.
            const pid_t pid = pid_t(process.processId());
            for (QDeadlineTimer deadline(10000); !deadline.hasExpired();)
                if (hasOpen(pid, canonical) && ::kill(pid, SIGSTOP) == 0)
                    return true;
        }
        return false;
    }

    QStringList filesBesideTheBackup() const
    {
        // QDir sorts by name by default, so callers can rely on the order of this list; hidden
        // entries are included so leftover temporary or lock files would show.
        return QDir(QFileInfo(backupFile()).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Removed with all its contents when the fixture is destroyed.
    QTemporaryDir root;
};

} // namespace

TEST_F(BackupCliTest, liveLoadsFeedTheBackupUnlessToldNotTo)
{
    // Before any load there is no backup: zero books and a null date, with no data folder needed.
    CliRun status = run({ "backup", "status", "--json" }, false);
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_EQ(status.json()["bookCount"].toInt(), 0);
    EXPECT_TRUE(status.json()["lastBackupDate"].isNull());
    EXPECT_EQ(status.json()["file"].toString(), backupFile());

    // --no-backup must not create the backup file.
    ASSERT_EQ(run({ "books", "--no-backup" }).exitCode, 0);
    EXPECT_FALSE(QFile::exists(backupFile()));

    // A plain load writes the backup: 2 books and 6 annotations, with the orphan left out.
    ASSERT_EQ(run({ "books" }).exitCode, 0);
    status = run({ "backup", "status" }, false);
    EXPECT_TRUE(status.out.contains("Books:        2")) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains("Annotations:  6"));
    EXPECT_TRUE(status.out.contains(QDir::toNativeSeparators(backupFile())));
    // Once a backup exists, status shows a date instead of "never".
    EXPECT_FALSE(status.out.contains("never"));
}

TEST_F(BackupCliTest, theBackupSourceShowsWhatAppleBooksNoLongerHas)
{
    // An empty backup is reported on stderr with guidance instead of listing nothing.
    EXPECT_EQ(run({ "books", "--source", "backup" }).err.trimmed(),
        "The backup is empty. Load your library from Apple Books at least once to populate it.");
    const CliRun merged = run({ "backup", "merge" });
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    EXPECT_TRUE(merged.out.contains("Merged 2 books with 6 annotations")) << merged.out.toStdString();

    // After this, MOBY is gone and WALDEN has only WALDEN-8 and WALDEN-100.
    writeLibrary({ "WALDEN" }, false); // MOBY deleted, one WALDEN highlight deleted
    const CliRun live = run({ "books", "--json" });
    ASSERT_EQ(live.json().array().size(), 1);

    // --source is also accepted before the command name.
    const CliRun fromBackup = run({ "--source", "backup", "books", "--json" });
    ASSERT_EQ(fromBackup.exitCode, 0) << fromBackup.err.toStdString();
    EXPECT_EQ(fromBackup.json().array().size(), 2);
    const CliRun walden = run({ "book", "WALDEN", "--source", "backup", "--json" });
    ASSERT_EQ(walden.exitCode, 0) << walden.err.toStdString();
    QStringList order;
    for (const QJsonValue a : walden.json()["annotations"].toArray())
        order << a["annotationUuid"].toString();
    EXPECT_EQ(order, (QStringList { "WALDEN-8", "WALDEN-22", "WALDEN-100" }));

    // An unknown source value is a usage error, exit 2.
    EXPECT_EQ(run({ "books", "--source", "elsewhere" }).exitCode, 2);

    // What the last complete load no longer had is marked; MOBY has no library row, so a load
    // without orphans cannot tell, and one with them can.
    const auto removedCounts = [&] {
        QMap<QString, int> counts;
        for (const QJsonValue book : run({ "books", "--source", "backup", "--json" }).json().array())
            counts.insert(book["assetId"].toString(), book["removedAnnotationCount"].toInt(-1));
        return counts;
    };
    // WALDEN counts 1, for WALDEN-22.
    EXPECT_EQ(removedCounts(), (QMap<QString, int> { { "MOBY", 0 }, { "WALDEN", 1 } }));
    QStringList marked;
    for (const QJsonValue a : walden.json()["annotations"].toArray())
        if (a.toObject().contains("removedSince"))
            marked << a["annotationUuid"].toString() + " " + a["removedSince"].toString().left(4);
    // The mark is set during this test, so the year of its ISO timestamp is the current year.
    EXPECT_EQ(marked, QStringList { "WALDEN-22 " + QString::number(QDate::currentDate().year()) });
    EXPECT_FALSE(live.json().array()[0].toObject().contains("removedAnnotationCount")) << "only from the backup";
    // Live loads never carry removal marks.
    EXPECT_FALSE(run({ "book", "WALDEN", "--json" }).out.contains("removedSince"));
    const CliRun text = run({ "book", "WALDEN", "--source", "backup" });
    EXPECT_EQ(text.out.count("removed from Apple Books"), 1) << text.out.toStdString();

    ASSERT_EQ(run({ "books", "--include-orphans" }).exitCode, 0);
    // A load that includes orphans sees MOBY's rows missing, so all 3 of its highlights count as
    // removed; ORPHAN joins as a book with 0.
    EXPECT_EQ(removedCounts(), (QMap<QString, int> { { "MOBY", 3 }, { "ORPHAN", 0 }, { "WALDEN", 1 } }));
    // Restoring the full library clears every mark on the next load.
    writeLibrary({ "MOBY", "WALDEN" });
    ASSERT_EQ(run({ "books" }).exitCode, 0);
    EXPECT_EQ(removedCounts(), (QMap<QString, int> { { "MOBY", 0 }, { "ORPHAN", 0 }, { "WALDEN", 0 } }));
}

TEST_F(BackupCliTest, importAddsWhatASavedBackupHoldsAndRefusesAnythingElse)
{
    // A first merge creates the backup against which every refusal is compared.
    ASSERT_EQ(run({ "backup", "merge" }).exitCode, 0);
    const QByteArray before = readFile(backupFile());

    // Refused, with the backup left byte for byte as it was.
    QDir().mkpath(root.filePath("folder.json"));
    ASSERT_EQ(::mkfifo(root.filePath("pipe.json").toLocal8Bit().constData(), 0600), 0);
    // In order: no file, a directory, a named pipe, an empty file, non-JSON, the wrong top-level
    // type, a book missing required fields, 70000-deep nesting, and deep nesting under an unknown
    // key.
    const std::pair<const char*, QByteArray> refused[] = {
        { "missing.json", {} },
        { "folder.json", {} },
        { "pipe.json", {} },
        { "empty.json", "" },
        { "text.json", "not json at all" },
        { "array.json", "[1, 2]" },
        { "shape.json", R"({"version":1,"books":{"X":{"assetId":"X","title":"T"}}})" },
        { "deep.json", QByteArray(70000, '[') + QByteArray(70000, ']') },
        { "nested.json", R"({"version":1,"books":{},"x":)" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}" },
    };
    for (const auto& [name, contents] : refused) {
        const QString path = root.filePath(name);
        // A null QByteArray means "create nothing", while "" is non-null and writes an empty file.
        if (!contents.isNull()) {
            ASSERT_TRUE(writeFile(path, contents));
        }
        const CliRun imported = run({ "backup", "import", path }, false);
        EXPECT_EQ(imported.exitCode, 1) << name;
        EXPECT_TRUE(imported.err.startsWith("Failed to import backup: ")) << imported.err.toStdString();
        // Exactly one newline, so the whole reason fits on one line.
        EXPECT_EQ(imported.err.count('\n'), 1) << "one sentence: " << imported.err.toStdString();
        EXPECT_EQ(readFile(backupFile()), before) << name;
    }
    // Importing the backup into itself is refused by name and leaves it unchanged.
    const CliRun itself = run({ "backup", "import", backupFile() }, false);
    EXPECT_EQ(itself.exitCode, 1);
    EXPECT_TRUE(itself.err.contains("the backup file itself")) << itself.err.toStdString();
    EXPECT_EQ(readFile(backupFile()), before);
    // A missing path, and --no-backup on import, are usage errors with exit 2.
    EXPECT_EQ(run({ "backup", "import" }, false).exitCode, 2);
    EXPECT_EQ(run({ "backup", "import", root.filePath("text.json"), "--no-backup" }, false).exitCode, 2);

    // A saved backup from elsewhere: its new book and annotation come in with their marks; what
    // this backup holds stays, and a placeholder title never replaces a real one.
    BackupFile other = decodeBackupFile(before).value();
    BackupBook& moby = other.books["MOBY"];
    // A placeholder title on the incoming side must not replace the real "Title MOBY".
    moby.title = missingBookDataTitle;
    moby.annotations["MOBY-8"].selectedText = QStringLiteral("changed elsewhere");
    AnnotationRecord extra = moby.annotations["MOBY-8"];
    extra.annotationUuid = QStringLiteral("MOBY-ELSEWHERE");
    extra.removedSince = QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC);
    moby.annotations.insert("MOBY-ELSEWHERE", extra);
    // NEW carries a copy of extra, so it also has a removedSince mark.
    other.books.insert("NEW", BackupBook { "NEW", "New Book", "Someone", std::nullopt, { { "NEW-1", extra } }, {} });
    other.books["NEW"].annotations["NEW-1"].assetId = "NEW";
    other.books["NEW"].annotations["NEW-1"].annotationUuid = QStringLiteral("NEW-1");
    ASSERT_TRUE(writeFile(root.filePath("saved.json"), encodeBackupFile(other)));

    const CliRun imported = run({ "backup", "import", root.filePath("saved.json") }, false);
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // The new entries are the NEW book plus MOBY-ELSEWHERE and NEW-1: 1 book and 2 annotations,
    // bringing the total to 3 books and 6 + 2 = 8 annotations.
    EXPECT_TRUE(imported.out.contains(": 1 new books and 2 new annotations.")) << imported.out.toStdString();
    EXPECT_TRUE(imported.out.contains("The backup now holds 3 books and 8 annotations."));
    const BackupFile merged = decodeBackupFile(readFile(backupFile())).value();
    EXPECT_EQ(merged.books["MOBY"].title, "Title MOBY");
    // Text already in the backup wins over the incoming "changed elsewhere".
    EXPECT_EQ(merged.books["MOBY"].annotations["MOBY-8"].selectedText, "MOBY at 8");
    EXPECT_EQ(merged.books["MOBY"].annotations["MOBY-ELSEWHERE"].removedSince, extra.removedSince);
    // 2 = MOBY-ELSEWHERE plus NEW-1, both carrying extra's mark.
    EXPECT_EQ(merged.removedAnnotationCount(), 2);

    // Again: nothing new, nothing rewritten.
    const QByteArray settled = readFile(backupFile());
    const CliRun again = run({ "backup", "import", root.filePath("saved.json") }, false);
    EXPECT_TRUE(again.out.contains(": 0 new books and 0 new annotations.")) << again.out.toStdString();
    // A byte-for-byte match shows an import that adds nothing does not rewrite the file.
    EXPECT_EQ(readFile(backupFile()), settled);
}

TEST_F(BackupCliTest, anImportAndAMergeAtOnceKeepEveryEntry)
{
    const QString saved = root.filePath("saved.json");
    // 1500 × 25 = 37500 annotations, slow enough to read that the import can be caught holding the
    // file.
    ASSERT_TRUE(writeFile(saved, largeBackup(1500, 25)));
    // The import is held while it reads the saved file; a merge runs to the end meanwhile. The
    // import must take in what the merge saved before it writes.
    QProcess import;
    // The saved file already exists, so there is nothing to prepare.
    ASSERT_TRUE(startHeldWhileReading(import, { "backup", "import", saved }, saved, [] {}))
        << "the import was never seen reading the file";
    const CliRun merge = run({ "backup", "merge" });
    ::kill(pid_t(import.processId()), SIGCONT);
    ASSERT_TRUE(import.waitForFinished(60000));
    EXPECT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    const auto decoded = decodeBackupFile(readFile(backupFile()));
    ASSERT_TRUE(decoded.ok());
    // The 37500 imported annotations plus the merge's 6 must all survive.
    EXPECT_EQ(decoded.value().annotationCount(), 1500 * 25 + 6);
}

TEST_F(BackupCliTest, saveFailuresAreReportedAndCopiesAreExact)
{
    // A regular file where the data folder should be.
    QDir().mkpath(root.filePath("profile"));
    // A plain file where the data directory belongs means the backup's folder cannot be created.
    QFile blocker(root.filePath("profile/data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun failed = run({ "backup", "merge" });
    EXPECT_EQ(failed.exitCode, 1);
    // The failure must be reported once, not repeated.
    EXPECT_EQ(failed.err.count("Failed to save backup: "), 1) << failed.err.toStdString();
    const CliRun noCopy = run({ "backup", "save-copy", root.filePath("copy.json") });
    EXPECT_EQ(noCopy.exitCode, 1);
    EXPECT_TRUE(noCopy.err.startsWith("Failed to export backup: "));

    // Removing the blocker lets the same merge succeed.
    ASSERT_TRUE(QFile::remove(root.filePath("profile/data")));
    ASSERT_EQ(run({ "backup", "merge" }).exitCode, 0);
    const CliRun copied = run({ "backup", "save-copy", root.filePath("copy.json") });
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    QFile original(backupFile()), copy(root.filePath("copy.json"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    // save-copy without a path and an unknown subcommand are usage errors with exit 2.
    EXPECT_EQ(run({ "backup", "save-copy" }).exitCode, 2);
    EXPECT_EQ(run({ "backup", "rewind" }).exitCode, 2);
}

TEST_F(BackupCliTest, diagnosticsPrintTheFiguresAndPaths)
{
    const CliRun text = run({ "diagnostics" });
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // Total 7 = 6 in books + the orphan.
    for (const char* line : { "Books in Database:       2", "Total Annotations:       7", "Orphaned Annotations:    1",
             "Deleted annotations: 0", "Orphaned Asset IDs", "    1. ORPHAN",
             "Books Database: ", "The book hasn't been fully synced" })
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(line))) << line << "\n" << text.out.toStdString();

    const CliRun json = run({ "diagnostics", "--json" });
    // The JSON form has exactly 11 top-level keys.
    EXPECT_EQ(json.json().object().size(), 11);
    EXPECT_EQ(json.json()["orphanedAssetIds"].toArray().size(), 1);
    EXPECT_TRUE(json.json()["annotationsDBPath"].toString().startsWith(documents()));

    // An empty Documents folder has no database, which is an error with exit 1.
    QDir(documents()).removeRecursively();
    QDir().mkpath(documents());
    const CliRun missing = run({ "diagnostics" });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.trimmed(), "Diagnostic failed: Books database not found.");
}

TEST_F(BackupCliTest, twoMergesAtOnceKeepEveryEntry)
{
    // prepare rewrites this before every attempt, so each try starts from the same old backup.
    const QByteArray large = largeBackup(1500, 25);
    const QString otherDocuments = root.filePath("Other/Documents");
    // A second library whose single annotation only the held merge can contribute.
    AppleBooksFixture other(otherDocuments);
    other.addBook({ .assetId = "OTHER", .title = "Other", .author = "Someone" });
    other.addAnnotation({ .assetId = "OTHER", .selectedText = "elsewhere", .uuid = "OTHER-1" });
    ASSERT_TRUE(other.write());

    // The second merge is held while it has the old backup open; the first runs to the end
    // meanwhile. The second must take in what the first saved before it writes.
    QProcess second;
    // The file watched here is the backup itself, opened by the second merge as it reads the old
    // contents.
    ASSERT_TRUE(startHeldWhileReading(second, { "backup", "merge", "--data-folder", otherDocuments }, backupFile(),
        [&] { ASSERT_TRUE(writeFile(backupFile(), large)); }))
        << "the second merge was never seen reading the backup";
    const pid_t pid = pid_t(second.processId());
    const CliRun first = run({ "backup", "merge" });
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    const auto decoded = decodeBackupFile(readFile(backupFile()));
    ASSERT_TRUE(decoded.ok());
    const BackupFile& file = decoded.value();
    for (const char* id : { "MOBY", "WALDEN", "OTHER", "BIG-0", "BIG-1499" })
        EXPECT_TRUE(file.books.contains(id)) << id;
    // 37500 from the large backup + 6 from the first merge + 1 from OTHER.
    EXPECT_EQ(file.annotationCount(), 1500 * 25 + 6 + 1);
}

TEST_F(BackupCliTest, aSaveThatCannotFinishKeepsTheOldBackupAndFails)
{
    // Starts with a single book so the first backup stays small.
    writeLibrary({ "MOBY" }, true, true);
    ASSERT_EQ(run({ "backup", "merge" }).exitCode, 0);
    const QByteArray before = readFile(backupFile());
    ASSERT_GT(before.size(), 0);

    // More than the limit, far less than Qt's write buffer: the case a buffered save lost.
    writeLibrary({ "MOBY", "WALDEN", "ODYSSEY" }, true, true);
    // An explicit merge and the implicit backup taken by a books load must fail the same way.
    for (const QStringList& command : { QStringList { "backup", "merge" }, QStringList { "books" } }) {
        const CliRun saved = run(command, true, 1024);
        EXPECT_EQ(saved.exitCode, 1) << command.join(' ').toStdString();
        EXPECT_EQ(saved.err.trimmed().toStdString(), "Failed to save backup: File too large");
        EXPECT_EQ(readFile(backupFile()), before);
        // Only the backup and its index remain, so the failed save left no temporary or lock file
        // behind.
        EXPECT_EQ(filesBesideTheBackup(), QStringList({ "PagelarkBackup.index", "PagelarkBackup.json" }));
    }
    // So full that even the lock file's few bytes fail.
    const CliRun locked = run({ "backup", "merge" }, true, 8);
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err.trimmed().toStdString(),
        ("Failed to save backup: Cannot create the lock file beside " + backupFile() + ": File too large.")
            .toStdString());
    EXPECT_EQ(readFile(backupFile()), before);

    const QString copy = root.filePath("copy.json");
    ASSERT_TRUE(writeFile(copy, "an older copy"));
    // With a 200-byte limit the export cannot finish, and the older copy must survive untouched.
    const CliRun copied = run({ "backup", "save-copy", copy }, false, 200);
    EXPECT_EQ(copied.exitCode, 1);
    EXPECT_EQ(
        copied.err.trimmed().toStdString(), ("Failed to export backup: " + copy + ": File too large").toStdString());
    EXPECT_EQ(readFile(copy), "an older copy");
}

TEST_F(BackupCliTest, aBackupNestedTooDeeplyIsReportedAndKeptAsideNotACrash)
{
    // 70000 nested brackets.
    const QByteArray deep = QByteArray(70000, '[') + QByteArray(70000, ']');
    // Deep nesting at the root, under an unknown root key, and under an unknown key inside a book.
    const QByteArray shapes[] = {
        deep,
        R"({"version":1,"books":{},"extra":)" + deep + "}",
        R"({"version":1,"books":{"X":{"assetId":"X","title":"T","author":"A","annotations":{},"extra":)" + deep + "}}}",
    };
    for (const QByteArray& contents : shapes) {
        // Clearing the folder each round ensures the listing below sees only this round's files.
        QDir(QFileInfo(backupFile()).absolutePath()).removeRecursively();
        ASSERT_TRUE(writeFile(backupFile(), contents));

        const CliRun status = run({ "backup", "status" }, false);
        // Status still succeeds and reports the file as unreadable with zero books.
        EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
        EXPECT_TRUE(status.out.contains("Unreadable:   ")) << status.out.toStdString();
        EXPECT_TRUE(status.out.contains("Books:        0"));
        const CliRun json = run({ "backup", "status", "--json" }, false);
        EXPECT_FALSE(json.json()["unreadable"].toString().isEmpty()) << json.out.toStdString();
        const CliRun books = run({ "books", "--source", "backup" }, false);
        // Reading from an unreadable backup warns on stderr but exits 0.
        EXPECT_EQ(books.exitCode, 0);
        EXPECT_TRUE(books.err.startsWith("The backup file " + backupFile() + " cannot be read: "))
            << books.err.toStdString();

        // The merge moves the unreadable file aside and writes a fresh backup holding the 2
        // library books.
        const CliRun merged = run({ "backup", "merge" });
        EXPECT_EQ(merged.exitCode, 0) << merged.err.toStdString();
        const QStringList files = filesBesideTheBackup(); // the backup, its index and the one kept aside
        ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
        // Name order puts "PagelarkBackup.unreadable-…" after .index and .json, so it is the last
        // entry.
        EXPECT_EQ(readFile(QFileInfo(backupFile()).absolutePath() + "/" + files.last()), contents);
        EXPECT_TRUE(files.last().startsWith("PagelarkBackup.unreadable-"));
        EXPECT_EQ(run({ "backup", "status", "--json" }, false).json()["bookCount"].toInt(), 2);
    }
}

TEST_F(BackupCliTest, commandsEndCleanlyEveryTime)
{
    // The copy used to exit while the store was still decoding the backup it never needed; no
    // command may leave work running on another thread when it exits.
    ASSERT_TRUE(writeFile(backupFile(), largeBackup(1500, 25)));
    const QString copy = root.filePath("copy.json");
    // Each command is repeated several times, save-copy 40 times, because a problem at exit may
    // show only on some runs.
    const struct {
        QStringList args;
        bool withDataFolder;
        int rounds;
    } commands[] = {
        { { "backup", "save-copy", copy }, false, 40 },
        { { "backup", "status" }, false, 10 },
        { { "books", "--source", "backup" }, false, 10 },
        { { "stats", "--no-backup" }, true, 10 },
        { { "export", "--all", "--no-backup", "-o", root.filePath("all.md") }, true, 10 },
    };
    for (const auto& c : commands) {
        for (int round = 0; round < c.rounds; ++round) {
            const CliRun result = run(c.args, c.withDataFolder);
            ASSERT_EQ(result.exitCode, 0)
                << c.args.join(' ').toStdString() << ", round " << round << ": " << result.err.toStdString();
        }
    }
    // After every round, the copy still matches the backup byte for byte.
    EXPECT_EQ(readFile(copy), readFile(backupFile()));
}
