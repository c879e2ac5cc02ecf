/*
 * Tests saveFile against real file-system cases. A helper process, save_probe, is run under a file
 * size limit to show that a failed write reports the system's reason, keeps the old file and
 * leaves no half-written file behind. Other tests cover FIFOs and descriptor paths written in
 * place, regular files replaced by a new file even through a symlink, and Pagelark's own files and
 * SQLite databases refused as user-chosen destinations. saveFile returns an empty string on
 * success and a reason for the user otherwise.
 */
#include "platform/app_paths.h"
#include "platform/file_save.h"
#include "support/apple_books_fixture.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temp_profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pagelark;
using namespace pagelark::test;

namespace {

// Returns 0 when lstat fails. lstat does not follow a symlink, so a link's own inode would be
// reported.
ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(SaveFile, aShortWriteFailsWithTheSystemsReasonAndKeepsTheOldFile)
{
    // The probe executable is expected beside the test binary.
    const QString probe = QCoreApplication::applicationDirPath() + "/save_probe";
    // The limit is smaller than both sizes tried, so each save below it must fail.
    constexpr rlim_t limit = 4096;
    // 10,000 bytes fit Qt's write buffer, where a failed flush went unnoticed; a megabyte does not.
    for (const char* mode : { "own", "user", "preferences" }) {
        for (const int size : { 10000, 1000000 }) {
            SCOPED_TRACE(testing::Message() << mode << " " << size);
            QTemporaryDir dir;
            const QString path = dir.filePath("file.json");
            const QByteArray old = "{\"kept\": true}\n";
            ASSERT_TRUE(writeFile(path, old));

            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Gives the child a profile under the temporary folder.
            environment.insert("PAGELARK_PROFILE_DIR", dir.filePath("profile"));
            QProcess child;
            child.setProcessEnvironment(environment);
            limitFileSize(child, limit);
            child.start(probe, { mode, path, QString::number(size) });
            ASSERT_TRUE(child.waitForFinished(60000));
            const QString output = QString::fromUtf8(child.readAllStandardOutput());
            // "File too large" is the system's text for a write past the file size limit.
            EXPECT_TRUE(output.contains("File too large")) << output.toStdString();
            EXPECT_FALSE(output.contains("Unknown error"));
            // In preferences mode the probe returns 0 whatever happens and reports the failure
            // only on its output.
            if (QByteArray(mode) != "preferences") {
                EXPECT_EQ(child.exitCode(), 1);
            }
            EXPECT_EQ(readFile(path), old);
            // Only the original file remains, so no temporary file was left in the folder.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList { "file.json" })
                << "nothing half-written is left behind";

            // Within the limit the same save goes through.
            QProcess roomy;
            roomy.setProcessEnvironment(environment);
            // Raised to the size plus 4096 bytes so the whole save fits.
            limitFileSize(roomy, rlim_t(size) + limit);
            roomy.start(probe, { mode, path, QString::number(size) });
            ASSERT_TRUE(roomy.waitForFinished(60000));
            EXPECT_EQ(roomy.exitCode(), 0) << roomy.readAllStandardOutput().toStdString();
            EXPECT_GE(QFileInfo(path).size(), size);
        }
    }
}

TEST(SaveFile, pipesAndDescriptorsChosenByTheUserAreWrittenInPlace)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("export.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader that is already there and never waits: the test cannot hang, whatever happens.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(saveFile(fifo, "through the pipe", SaveTarget::userChosen), "");
    char received[64] = {};
    EXPECT_EQ(QByteArray(received, ::read(reader, received, sizeof received)), "through the pipe");
    ::close(reader);
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    // The FIFO was written into, not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "still the reader's FIFO";

    // What /dev/stdout leads to: this process's own descriptor, here a pipe.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Both spellings reach the pipe's write end, so the two writes arrive in order on the read
    // end.
    for (const QString& path : { QStringLiteral("/proc/self/fd/%1"), QStringLiteral("/dev/fd/%1") })
        EXPECT_EQ(saveFile(path.arg(ends[1]), "in place\n", SaveTarget::userChosen), "");
    ::close(ends[1]);
    char buffer[64] = {};
    EXPECT_EQ(QByteArray(buffer, ::read(ends[0], buffer, sizeof buffer)), "in place\nin place\n");
    ::close(ends[0]);

    // A regular file is replaced whole (a new file takes its place), through a link as well.
    const QString file = dir.filePath("notes.md");
    ASSERT_TRUE(writeFile(file, "old"));
    const ino_t before = inodeOf(file);
    ASSERT_TRUE(QFile::link(file, dir.filePath("link.md")));
    EXPECT_EQ(saveFile(dir.filePath("link.md"), "new", SaveTarget::userChosen), "");
    EXPECT_EQ(readFile(file), "new");
    // A changed inode shows the file was replaced rather than overwritten. The link stays a link,
    // and its target now holds the new text.
    EXPECT_NE(inodeOf(file), before);
    EXPECT_TRUE(QFileInfo(dir.filePath("link.md")).isSymLink());
    // A folder is refused with a reason and not written.
    EXPECT_EQ(saveFile(dir.path(), "x", SaveTarget::userChosen), "That is a folder.");
}

TEST(SaveFile, refusesPagelarksOwnFilesAndDatabasesAsDestinations)
{
    TempProfile profile;
    QTemporaryDir books;
    const QString database = books.filePath("AEAnnotation/AEAnnotation_v1_local.sqlite");
    QDir().mkpath(QFileInfo(database).absolutePath());
    ASSERT_TRUE(executeSql(database, "CREATE TABLE ZAEANNOTATION (Z_PK INTEGER)"));
    ASSERT_TRUE(writeFile(AppPaths::metadataCacheFile(), "{}"));
    ASSERT_TRUE(writeFile(AppPaths::userDefaultsFile(), "{}"));
    // A symlink to the metadata cache is refused with the cache's own reason, so destinations are
    // judged after following links.
    ASSERT_TRUE(QFile::link(AppPaths::metadataCacheFile(), books.filePath("cache-link.json")));

    const struct {
        QString path;
        QString reason;
    } refused[] = {
        // No backup yet: its place is refused all the same.
        { AppPaths::backupFile(), "That is Pagelark's own backup file." },
        { AppPaths::metadataCacheFile(), "That is Pagelark's own metadata cache." },
        { books.filePath("cache-link.json"), "That is Pagelark's own metadata cache." },
        { AppPaths::userDefaultsFile(), "That is Pagelark's own preferences file." },
        { database, "That is an SQLite database; Pagelark never writes over one." },
        { database + "-wal", "That belongs to the SQLite database " + database + "; Pagelark never writes over one." },
        { database + "-shm", "That belongs to the SQLite database " + database + "; Pagelark never writes over one." },
    };
    // The database bytes are kept to show that none of the refusals touched it.
    const QByteArray databaseBytes = readFile(database);
    for (const auto& [path, reason] : refused) {
        const QByteArray before = readFile(path);
        EXPECT_EQ(saveFile(path, "# Markdown", SaveTarget::userChosen).toStdString(), reason.toStdString());
        EXPECT_EQ(readFile(path), before) << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(AppPaths::backupFile()));
    // The refused -wal path was not created.
    EXPECT_FALSE(QFileInfo::exists(database + "-wal"));
    EXPECT_EQ(readFile(database), databaseBytes);

    // Beside them, anything else may be written; and the stores themselves still write their files.
    EXPECT_EQ(saveFile(books.filePath("AEAnnotation/notes.md"), "# Markdown", SaveTarget::userChosen), "");
    // ownFile saves may still write the cache file that userChosen saves are refused.
    EXPECT_EQ(saveFile(AppPaths::metadataCacheFile(), "{\"A\":{}}", SaveTarget::ownFile), "");
}
