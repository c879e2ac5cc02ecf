#include "library/apple_books_reader.h"
#include "library/database_diagnostics.h"
#include "support/child_process.h"
#include "support/reader_rig.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace pagelark;
using namespace pagelark::test;

namespace {

constexpr int bookCount = 3;
constexpr int annotationsPerBook = 4;

// The folder and everything below it read-only (0555 folders, 0444 files), or writable again.
void setReadOnly(const QString& folder, bool readOnly)
{
    using P = QFileDevice::Permission;
    const QFileDevice::Permissions read = P::ReadOwner | P::ReadGroup | P::ReadOther;
    const QFileDevice::Permissions enter = P::ExeOwner | P::ExeGroup | P::ExeOther;
    const QFileDevice::Permissions write
        = readOnly ? QFileDevice::Permissions() : QFileDevice::Permissions(P::WriteOwner);
    QStringList paths { folder };
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    for (const QString& path : paths)
        QFile::setPermissions(path, read | write | (QFileInfo(path).isDir() ? enter : QFileDevice::Permissions()));
}

class FolderAsFoundTest : public ::testing::Test, protected ReaderRig {
protected:
    FolderAsFoundTest()
    {
        // An unprivileged child must be able to reach the fixture.
        QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFileDevice::ExeOther);
        for (int b = 0; b < bookCount; ++b) {
            const QString assetId = QStringLiteral("B%1").arg(b);
            fixture.addBook({ .assetId = assetId, .title = assetId });
            for (int a = 0; a < annotationsPerBook; ++a)
                fixture.addAnnotation({ .assetId = assetId,
                    .selectedText = QStringLiteral("passage %1").arg(a),
                    .location = QStringLiteral("epubcfi(/6/%1!/4/2,/1:0,/1:9)").arg(2 * a + 2) });
        }
    }
};

} // namespace

TEST_F(FolderAsFoundTest, loadsEveryStateOfTheFolderCompletelyAndChangesNothing)
{
    // As Apple Books leaves its folder: checkpointed (the databases alone, in WAL mode), or with
    // the latest rows still in the -wal file, with or without SQLite's -shm index beside it.
    // Read-only means folders 0555 and files 0444, read by a user who is not the owner (as root
    // the child becomes "nobody"): SQLite can then create no -wal or -shm file, as on read-only
    // media.
    enum class Files { databasesOnly, logWithoutIndex, logAndIndex };
    struct Case {
        const char* name;
        Files files;
        bool readOnly;
    };
    const Case cases[] = {
        { "databases only", Files::databasesOnly, false },
        { "log without index", Files::logWithoutIndex, false },
        { "log and index", Files::logAndIndex, false },
        { "read-only, databases only", Files::databasesOnly, true },
        { "read-only, log without index", Files::logWithoutIndex, true },
        { "read-only, log and index", Files::logAndIndex, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(documents()).removeRecursively();
        fixture.setKeepWriteAheadLog(c.files != Files::databasesOnly);
        ASSERT_TRUE(fixture.write());
        for (const QString& database : { fixture.libraryPath(), fixture.annotationsPath() }) {
            if (c.files == Files::logWithoutIndex)
                QFile::remove(database + QStringLiteral("-shm"));
            ASSERT_EQ(QFile::exists(database + QStringLiteral("-wal")), c.files != Files::databasesOnly);
        }
        setReadOnly(documents(), c.readOnly);
        const auto before = snapshotFiles(documents());

        const auto outcome = exitCodeInChild([&] {
            if (c.readOnly && !dropRootPrivileges())
                return 10;
            const auto loaded = reader.loadLiveLibrary(false);
            if (!loaded.ok()) {
                std::fprintf(stderr, "load: %s\n", qPrintable(description(loaded.error())));
                return 1;
            }
            qsizetype annotations = 0;
            for (const Book& book : loaded.value())
                annotations += book.annotations.size();
            if (loaded.value().size() != bookCount || annotations != bookCount * annotationsPerBook)
                return 2;
            const auto fetched = reader.fetchAnnotations(QStringLiteral("B1"));
            if (!fetched.ok() || fetched.value().size() != annotationsPerBook)
                return 3;
            const auto diagnosed = collectDiagnostics(reader);
            if (!diagnosed.ok() || diagnosed.value().totalAnnotationsInDB != bookCount * annotationsPerBook)
                return 4;
            return 0;
        });
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(snapshotFiles(documents()), before) << "a file was changed or created";
        setReadOnly(documents(), false);
    }
}

TEST_F(FolderAsFoundTest, aLoadWhileAppleBooksWritesSeesOneWholeState)
{
    // Every commit of the writer gives all annotations the same new note, and checkpoints copy
    // the log into the database (and restart it) all the time. A load that mixed two states, or
    // read a page while it was overwritten, would show several notes or fail.
    constexpr int many = 1500;
    for (int a = 0; a < many; ++a)
        fixture.addAnnotation({ .assetId = QStringLiteral("B0"),
            .selectedText = QStringLiteral("A passage long enough to fill some pages, number %1.").arg(a),
            .location = QStringLiteral("epubcfi(/6/%1!/4/2,/1:0,/1:9)").arg(2 * a + 10) });
    ASSERT_TRUE(fixture.write());
    const qsizetype expected = bookCount * annotationsPerBook + many;

    std::atomic<bool> stop = false;
    std::atomic<int> commits = 0;
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(fixture.annotationsPath()).constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA wal_autocheckpoint=20", nullptr, nullptr, nullptr);
        for (int state = 1; !stop; ++state) {
            const QByteArray sql
                = "UPDATE ZAEANNOTATION SET ZANNOTATIONNOTE = 'state " + QByteArray::number(state) + "'";
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ++commits;
        }
        sqlite3_close(db);
    });

    QElapsedTimer timer;
    timer.start();
    int loads = 0;
    int mixed = 0;
    QString failure;
    while ((timer.elapsed() < 1500 || commits < 20) && timer.elapsed() < 30000) {
        const auto loaded = reader.loadLiveLibrary(false);
        if (!loaded.ok()) {
            failure = description(loaded.error());
            break;
        }
        QSet<QString> states;
        qsizetype annotations = 0;
        for (const Book& book : loaded.value()) {
            annotations += book.annotations.size();
            for (const Annotation& annotation : book.annotations)
                states.insert(annotation.note.value_or(QStringLiteral("(none)")));
        }
        mixed += states.size() != 1 || annotations != expected;
        ++loads;
    }
    stop = true;
    writer.join();
    EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads during " << commits << " commits";
    EXPECT_GE(commits, 20);
}
