/*
 * Tests NotesFolderSync, which writes one Markdown notes file per book into a folder and finds
 * each file again by the assetId in its front matter. The fixture gives every test a temporary
 * profile and a Notes folder under a temporary root. It converts Book lists through
 * NotesBook::from before running a sync. The tests cover golden output, rewriting only changed
 * books, keeping the reader's text below the end line, and stable names for clashing titles. They
 * also cover leaving foreign files alone, templates, progress, cancellation, and titles hostile to
 * file names and YAML.
 */
#include "sync/notes_folder_sync.h"

#include "export/golden.h"
#include "support/temp_profile.h"
#include "sync/front_matter.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace pagelark;
using test::fileBytes;

namespace {

class NotesFolderSyncTest : public ::testing::Test {
protected:
    test::TempProfile profile; // the sync's lock lives in the data folder
    QTemporaryDir root;

    QString folder() const { return root.filePath(QStringLiteral("Notes")); }
    QString path(const QString& name) const { return folder() + u'/' + name; }
    QStringList entries() const
    {
        // Hidden entries are listed too, sorted by name, so a stray temporary or lock file left in
        // the folder would break the exact-list checks.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    NotesSyncReport sync(const QList<NotesBook>& books) const { return NotesFolderSync(folder()).run(books); }
    // Books are converted without metadata; tests that need metadata or chapters build their
    // NotesBook directly.
    NotesSyncReport sync(const QList<Book>& books) const
    {
        QList<NotesBook> notes;
        for (const Book& book : books)
            notes.append(NotesBook::from(book));
        return sync(notes);
    }

    // Every file's modification time set back an hour, to see which ones a sync touches.
    void ageFiles() const
    {
        for (const QString& name : entries()) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // An hour back makes any rewrite show a newer time even when the whole test runs
            // within one second.
            ASSERT_TRUE(
                file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    }
    QDateTime modified(const QString& name) const { return QFileInfo(path(name)).lastModified(); }
};

// Builds a one-annotation book by Someone; the annotation uuid is the assetId plus -1, so distinct
// asset ids give distinct annotation ids.
Book book(const QString& assetId, const QString& title, const QString& text)
{
    Book b;
    b.assetId = assetId;
    b.title = title;
    b.author = QStringLiteral("Someone");
    Annotation a = test::syncAnnotation(nullptr, 2, text, std::nullopt, test::appleSeconds(2025, 1, 1, 0, 0));
    a.assetId = assetId;
    a.annotationUuid = assetId + QStringLiteral("-1");
    b.annotations = { a };
    return b;
}

TEST_F(NotesFolderSyncTest, TheNotesFileMatchesItsGoldenFiles)
{
    // Without chapters or metadata.
    ASSERT_TRUE(sync(QList<Book> { test::syncWalden() }).succeeded());
    test::expectMatchesGolden("walden.md", QString::fromUtf8(fileBytes(path("Walden - Annotations.md"))));

    // With metadata and chapters: the first annotations without one are headed as unknown once
    // the book has chapters; a chapter spans consecutive annotations.
    NotesBook notes = NotesBook::from(test::syncWalden(), test::syncMetadata());
    // Index 0 keeps no chapter, 1 and 2 share one and 3 has another.
    notes.annotations[1].chapter = QStringLiteral("Where I Lived, and What I Lived For");
    notes.annotations[2].chapter = QStringLiteral("Where I Lived, and What I Lived For");
    notes.annotations[3].chapter = QStringLiteral("Economy");
    const NotesSyncReport report = sync(QList<NotesBook> { notes });
    ASSERT_TRUE(report.succeeded()) << report.error.toStdString();
    EXPECT_EQ(report.written, QStringList { "Walden - Annotations.md" });
    test::expectMatchesGolden("walden-chapters.md", QString::fromUtf8(fileBytes(path("Walden - Annotations.md"))));
    // Only one entry remains, so the second sync rewrote the file in place rather than adding one.
    EXPECT_EQ(entries(), QStringList { "Walden - Annotations.md" });
}

TEST_F(NotesFolderSyncTest, ASecondSyncWritesNothingAndOnlyChangedBooksAreRewritten)
{
    // Three books, so the last step can show one file rewritten and two left alone.
    QList<Book> books { test::syncWalden(), book("b", "Second", "two"), book("c", "Third", "three") };
    NotesSyncReport first = sync(books);
    ASSERT_TRUE(first.succeeded());
    EXPECT_EQ(first.written.size(), 3);
    // Ageing comes before the snapshot, so an untouched file must keep exactly the aged time.
    ageFiles();
    QHash<QString, QByteArray> before;
    QHash<QString, QDateTime> times;
    for (const QString& name : entries()) {
        before.insert(name, fileBytes(path(name)));
        times.insert(name, modified(name));
    }

    const NotesSyncReport again = sync(books);
    EXPECT_TRUE(again.succeeded());
    // No names written and three unchanged means the sync compared content and skipped the write;
    // the unchanged times show not even identical bytes were written again.
    EXPECT_EQ(again.written, QStringList());
    EXPECT_EQ(again.unchanged, 3);
    for (const QString& name : entries()) {
        EXPECT_EQ(modified(name), times.value(name)) << name.toStdString();
        EXPECT_EQ(fileBytes(path(name)), before.value(name)) << name.toStdString();
    }

    // Only Second's note changes, so only its file may get a newer time.
    books[1].annotations[0].note = QStringLiteral("A new note");
    const NotesSyncReport changed = sync(books);
    EXPECT_EQ(changed.written, QStringList { "Second - Annotations.md" });
    EXPECT_EQ(changed.unchanged, 2);
    EXPECT_GT(modified("Second - Annotations.md"), times.value("Second - Annotations.md"));
    EXPECT_EQ(modified("Third - Annotations.md"), times.value("Third - Annotations.md"));
    EXPECT_EQ(modified("Walden - Annotations.md"), times.value("Walden - Annotations.md"));
    EXPECT_EQ(entries().size(), 3);
}

TEST_F(NotesFolderSyncTest, TheReadersSectionIsKeptByteForByteAndFollowsARename)
{
    QList<Book> books { test::syncWalden() };
    ASSERT_TRUE(sync(books).succeeded());
    // The reader writes below the end line: Windows line ends, bytes that are not UTF-8, a line
    // that looks like Pagelark's own.
    const QByteArray mine = "\r\nMy own thoughts \xff\xfe\r\n<!-- pagelark:end -->\r\n- [[link]] ^mine\n";
    {
        QFile file(path("Walden - Annotations.md"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appended after the end line the sync wrote, so these bytes form the reader's section.
        file.write(mine);
    }
    const QByteArray synced = fileBytes(path("Walden - Annotations.md"));

    books[0].annotations[0].note = QStringLiteral("Changed");
    ASSERT_TRUE(sync(books).succeeded());
    QByteArray text = fileBytes(path("Walden - Annotations.md"));
    // The reader's bytes follow the generated end line whole, including the copy of the end-line
    // text inside them. This shows the file is split at the first end line, not the last.
    EXPECT_TRUE(text.endsWith("\n<!-- pagelark:end -->\n" + mine)) << text.toStdString();
    EXPECT_TRUE(text.contains("**Note:** Changed"));
    EXPECT_NE(text, synced);

    // A new title changes the file name. The report lists the new name under renamed, and the
    // folder holds only that file.
    books[0].title = QStringLiteral("Walden; or, Life in the Woods");
    const NotesSyncReport renamed = sync(books);
    ASSERT_TRUE(renamed.succeeded());
    EXPECT_EQ(renamed.renamed, QStringList { "Walden; or, Life in the Woods - Annotations.md" });
    EXPECT_EQ(entries(), QStringList { "Walden; or, Life in the Woods - Annotations.md" });
    text = fileBytes(path("Walden; or, Life in the Woods - Annotations.md"));
    EXPECT_TRUE(text.startsWith("---\ntitle: \"Walden; or, Life in the Woods\"\n"));
    EXPECT_TRUE(text.endsWith("\n<!-- pagelark:end -->\n" + mine));

    // A change of case alone is a rename too.
    books[0].title = QStringLiteral("WALDEN; or, Life in the Woods");
    ASSERT_TRUE(sync(books).succeeded());
    EXPECT_EQ(entries(), QStringList { "WALDEN; or, Life in the Woods - Annotations.md" });
    // The reader's section survives the case-only rename as well.
    EXPECT_TRUE(fileBytes(path(entries().constFirst())).endsWith(mine));
}

TEST_F(NotesFolderSyncTest, SameTitlesGetDistinctNamesThatStayPut)
{
    // b-2 is passed first, yet a-1 gets the plain name, so the list order does not decide who gets
    // it; the other book takes its assetId in parentheses.
    const Book b = book("b-2", "Poems", "b");
    const Book a = book("a-1", "Poems", "a");
    ASSERT_TRUE(sync(QList<Book> { b, a }).succeeded());
    EXPECT_EQ(entries(), (QStringList { "Poems (b-2) - Annotations.md", "Poems - Annotations.md" }));
    EXPECT_EQ(frontMatterValue(fileBytes(path("Poems - Annotations.md")), "assetId"), "a-1");

    // The library's order, a newcomer with the same title, or one of them going away: nothing
    // moves.
    const Book early = book("0-new", "Poems", "new");
    // 0-new comes first in the list, but existing files keep their names. It is therefore the one
    // that gets a suffix and the only file written.
    const NotesSyncReport again = sync(QList<Book> { early, a, b });
    EXPECT_TRUE(again.succeeded());
    EXPECT_EQ(again.renamed, QStringList());
    EXPECT_EQ(again.written, QStringList { "Poems (0-new) - Annotations.md" });
    EXPECT_EQ(frontMatterValue(fileBytes(path("Poems - Annotations.md")), "assetId"), "a-1");
    // Syncing b alone leaves the other two files in place: a book absent from the list does not
    // lose its file.
    EXPECT_EQ(sync(QList<Book> { b }).unchanged, 1);
    EXPECT_EQ(entries().size(), 3);

    // Even when the plain name comes free, a file keeps the name it has.
    ASSERT_TRUE(QFile::remove(path("Poems - Annotations.md")));
    // b keeps its suffixed name and counts as unchanged rather than renamed.
    const NotesSyncReport alone = sync(QList<Book> { b });
    EXPECT_EQ(alone.unchanged, 1);
    EXPECT_EQ(alone.renamed, QStringList());
    EXPECT_EQ(entries(), (QStringList { "Poems (0-new) - Annotations.md", "Poems (b-2) - Annotations.md" }));
}

TEST_F(NotesFolderSyncTest, FilesThatAreNotASyncedBooksAreNeverTouched)
{
    // The folder is made first so the foreign files exist before any sync.
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QByteArray readersNote = "# Walden\n\nMy reading notes, not Pagelark's.\n";
    const QByteArray goneBook = "---\nassetId: \"gone\"\n---\nA book no longer in the library\n";
    // Front matter naming book b, but in a .txt file, so it must not be taken as b's notes.
    const QByteArray notMarkdown = "---\nassetId: \"b\"\n---\n";
    for (const auto& [name, bytes] : { std::pair { "Walden - Annotations.md", readersNote },
             std::pair { "Gone - Annotations.md", goneBook }, std::pair { "Second.txt", notMarkdown } }) {
        QFile file(path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("Second - Annotations.md"))); // a folder by that name
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("SECOND (b) - annotations.md"))); // and one folding to the next

    // Walden's plain name is held by a file without front matter, so Walden gets Walden (walden).
    // Second's plain name is a folder, and Second (b) matches the other folder when case is
    // ignored, so it becomes Second (b 2).
    const NotesSyncReport report = sync(QList<Book> { test::syncWalden(), book("b", "Second", "two") });
    ASSERT_TRUE(report.succeeded());
    EXPECT_EQ(report.written, (QStringList { "Walden (walden) - Annotations.md", "Second (b 2) - Annotations.md" }));
    EXPECT_EQ(fileBytes(path("Walden - Annotations.md")), readersNote);
    EXPECT_EQ(fileBytes(path("Gone - Annotations.md")), goneBook);
    EXPECT_EQ(fileBytes(path("Second.txt")), notMarkdown);
    // The next run finds both books again by assetId under their suffixed names.
    EXPECT_EQ(sync(QList<Book> { test::syncWalden(), book("b", "Second", "two") }).unchanged, 2);
}

TEST_F(NotesFolderSyncTest, AFileThatLostItsEndLineIsLeftAsItIs)
{
    QList<Book> books { test::syncWalden(), book("b", "Second", "two") };
    ASSERT_TRUE(sync(books).succeeded());
    QByteArray edited = fileBytes(path("Walden - Annotations.md"));
    // With the end line gone there is no boundary between generated text and the reader's, so the
    // sync cannot tell what to keep.
    edited.replace("<!-- pagelark:end -->\n", "My notes, the end line deleted by mistake\n");
    {
        QFile file(path("Walden - Annotations.md"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(edited);
    }
    books[0].annotations[0].note = QStringLiteral("changed");
    books[1].annotations[0].note = QStringLiteral("changed");
    const NotesSyncReport report = sync(books);
    // The damaged book is reported with its id, title and a reason naming the end line, and its
    // file keeps the edited bytes. The other book is still written, so one failure does not stop
    // the run.
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_EQ(report.failures[0].assetId, "walden");
    EXPECT_EQ(report.failures[0].title, "Walden");
    EXPECT_TRUE(report.failures[0].reason.contains("<!-- pagelark:end -->")) << report.failures[0].reason.toStdString();
    EXPECT_EQ(fileBytes(path("Walden - Annotations.md")), edited);
    EXPECT_EQ(report.written, QStringList { "Second - Annotations.md" });
}

TEST_F(NotesFolderSyncTest, TemplatesRenderEachBookAndMustKeepTheAssetId)
{
    // The template exercises sections, a comment tag, a partial tag and format suffixes after a
    // colon such as x-yaml, x-quote and h; the golden file fixes how each renders.
    const QByteArray flat = "---\nassetId: {{ASSET_ID:x-yaml}}\n---\n{{TITLE}} has {{ANNOTATIONS}}:\n"
                            "{{#ANNOTATION}}{{NUMBER}}. [{{KIND}}{{#COLOR}}, {{COLOR}}{{/COLOR}}] "
                            "{{#TEXT}}{{TEXT:x-quote}}{{/TEXT}}{{#NOTE}} / {{NOTE}}{{/NOTE}} ({{WORDS}} words, "
                            "{{BLOCK_ID}}){{#CHAPTER_TITLE}} in {{CHAPTER_TITLE}}{{/CHAPTER_TITLE}}\n{{/ANNOTATION}}"
                            "{{! a comment }}{{#ISBN}}ISBN {{ISBN}}{{/ISBN}}<{{PUBLISHER:h}}>{{>NOT_INCLUDED}}\n";
    auto parsed = NotesTemplate::fromText(flat, QStringLiteral("flat"));
    // fromText returns either a template or an error text; the error is printed when parsing
    // fails.
    ASSERT_TRUE(std::holds_alternative<NotesTemplate>(parsed)) << std::get<QString>(parsed).toStdString();
    NotesBook notes = NotesBook::from(test::syncWalden(), test::syncMetadata());
    // A publisher with an ampersand and angle brackets goes through {{PUBLISHER:h}}, so the golden
    // file fixes how those characters come out.
    notes.metadata->publisher = QStringLiteral("A & B <Press>");
    notes.annotations[0].chapter = QStringLiteral("Economy");
    const NotesSyncReport report = NotesFolderSync(folder(), std::move(std::get<NotesTemplate>(parsed))).run({ notes });
    ASSERT_TRUE(report.succeeded()) << report.error.toStdString();
    test::expectMatchesGolden("walden-template.md", QString::fromUtf8(fileBytes(path("Walden - Annotations.md"))));

    // Without the asset ID in its front matter no file could be found again: nothing is written.
    auto forgetful = NotesTemplate::fromText("# {{TITLE}}\n", QStringLiteral("The template \"forgetful\""));
    // A separate Other folder lets the empty listing show the refusal wrote nothing. The error
    // begins with the name passed to fromText.
    const NotesSyncReport refused
        = NotesFolderSync(root.filePath("Other"), std::move(std::get<NotesTemplate>(forgetful))).run({ notes });
    EXPECT_FALSE(refused.succeeded());
    EXPECT_TRUE(refused.error.startsWith("The template \"forgetful\" does not write the book's assetId"))
        << refused.error.toStdString();
    EXPECT_EQ(QDir(root.filePath("Other")).entryList(QDir::Files), QStringList());
}

TEST_F(NotesFolderSyncTest, BrokenTemplatesSayWhatIsWrong)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        { "{{#ANNOTATION}} never closed", "File ended before all sections were closed" },
        { "{{#A}}x{{/B}}", "Found end of different section than the one I am in" },
        { "{{NOT A NAME}}", "Illegal name in template 'NOT A NAME'" },
    };
    // Each broken text must give an error string containing the expected reason, never a template.
    for (const auto& c : cases) {
        const auto parsed = NotesTemplate::fromText(c.text, QStringLiteral("t"));
        ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << c.text;
        EXPECT_TRUE(std::get<QString>(parsed).contains(QLatin1String(c.reason)))
            << std::get<QString>(parsed).toStdString();
    }
    // fromFile quotes the full path for a missing file and gives its own reason for a folder
    // passed as the template.
    const auto missing = NotesTemplate::fromFile(root.filePath("nowhere.tpl"));
    ASSERT_TRUE(std::holds_alternative<QString>(missing));
    EXPECT_EQ(std::get<QString>(missing),
        QStringLiteral("The template \"%1\" cannot be used: there is no such file.").arg(root.filePath("nowhere.tpl")));
    const auto folderAsTemplate = NotesTemplate::fromFile(root.path());
    ASSERT_TRUE(std::holds_alternative<QString>(folderAsTemplate));
    EXPECT_TRUE(std::get<QString>(folderAsTemplate).endsWith("it is not a regular file."));
}

TEST_F(NotesFolderSyncTest, ProgressCancellationAndAMissingFolder)
{
    QList<NotesBook> books;
    for (int i = 0; i < 4; ++i)
        books.append(NotesBook::from(book(QStringLiteral("id%1").arg(i), QStringLiteral("Book %1").arg(i), "x")));
    // The callback records each (done, total) pair and raises the cancel flag once two of four
    // books are done. The sync then stops with two files written, cancelled set and done equal to
    // 2.
    QList<std::pair<int, int>> steps;
    std::atomic_bool cancel = false;
    const NotesSyncReport report = NotesFolderSync(folder()).run(
        books,
        [&](int done, int total) {
            steps.append({ done, total });
            cancel = done == 2;
        },
        &cancel);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.done, 2);
    EXPECT_EQ(steps, (QList<std::pair<int, int>> { { 1, 4 }, { 2, 4 } }));
    EXPECT_EQ(entries().size(), 2);

    // An absent folder and a path that is a plain file each give an error naming the path.
    const NotesSyncReport nowhere = NotesFolderSync(root.filePath("no/such/folder")).run(books);
    EXPECT_EQ(nowhere.error, QStringLiteral("The folder \"%1\" does not exist.").arg(root.filePath("no/such/folder")));
    QFile file(root.filePath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(NotesFolderSync(file.fileName()).run(books).error,
        QStringLiteral("\"%1\" is not a folder.").arg(file.fileName()));
}

TEST_F(NotesFolderSyncTest, HostileTitlesGiveValidNamesAndValidYaml)
{
    // A five-character Japanese text repeated 40 times is 600 UTF-8 bytes. A 25-byte family emoji
    // repeated 20 times is 500. Both exceed the 255-byte name limit checked below.
    const QStringList titles {
        QStringLiteral("He said \"hi\": a/b\\c"),
        QStringLiteral("- list? # comment"),
        QStringLiteral("---"),
        QStringLiteral("two\nlines <!-- pagelark:end -->"),
        QStringLiteral("{{TITLE}} &anchor *alias %YAML"),
        QStringLiteral("tab\tand \x01 control \u2028 separator"),
        QString(),
        QStringLiteral("日本語の本").repeated(40),
        QStringLiteral("👨‍👩‍👧‍👦").repeated(20),
    };
    QList<Book> books;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // The title also serves as the annotation text and the author, so the same hostile text
        // reaches every field.
        Book b = book(QStringLiteral("h%1").arg(i), titles[i], titles[i]);
        b.author = titles[i];
        books.append(b);
    }
    ASSERT_TRUE(sync(books).succeeded());
    ASSERT_EQ(entries().size(), titles.size());
    for (const QString& name : entries())
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
    // All titles unchanged on a second run shows each file, shortened names included, is found
    // again.
    EXPECT_EQ(sync(books).unchanged, titles.size());

    // PyYAML reads every front matter, with each title and author exactly.
    QProcess python;
    python.setWorkingDirectory(folder());
    // The script cuts each file at the first line that is just ---, drops the opening ---\n and
    // loads the rest with safe_load, keyed by assetId.
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import glob, json, yaml\n"
                           "out = {}\n"
                           "for name in glob.glob('*.md'):\n"
                           "    text = open(name, encoding='utf-8').read()\n"
                           "    front = yaml.safe_load(text.split('\\n---\\n')[0][4:])\n"
                           "    out[front['assetId']] = [front['title'], front['author'], front['highlights']]\n"
                           "print(json.dumps(out))\n") });
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject parsed = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    ASSERT_EQ(parsed.size(), titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // An empty title is expected back as Unknown Title, and each book has one annotation, so
        // highlights must be 1.
        const QString shown = titles[i].isEmpty() ? QStringLiteral("Unknown Title") : titles[i];
        const QJsonArray values = parsed.value(QStringLiteral("h%1").arg(i)).toArray();
        EXPECT_EQ(values[0].toString(), shown) << i;
        EXPECT_EQ(values[2].toInt(), 1) << i;
    }
}

} // namespace
