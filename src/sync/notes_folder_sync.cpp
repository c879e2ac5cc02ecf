#include "sync/notes_folder_sync.h"

#include "export/book_export.h"
#include "export/file_name.h"
#include "platform/app_paths.h"
#include "sync/front_matter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace pagelark {

QString NotesSyncReport::summary() const
{
    // Two texts so that English reads as before; a translator gives every form of both.
    const QString text = total == 1 ? QCoreApplication::translate(
                             "NotesFolderSync", "%n book: %1 written, %2 renamed, %3 unchanged", nullptr, total)
                                    : QCoreApplication::translate("NotesFolderSync",
                                        "%n books: %1 written, %2 renamed, %3 unchanged", nullptr, total);
    return text.arg(written.size()).arg(renamed.size()).arg(unchanged);
}

NotesFolderSync::NotesFolderSync(QString folder, NotesTemplate notesTemplate)
    : m_folder(std::move(folder))
    , m_template(std::move(notesTemplate))
{ }

QString NotesFolderSync::fileName(const QString& title, const QString& qualifier)
{
    const QString shownTitle = title.isEmpty() ? exporting::unknownTitle : title;
    if (qualifier.isEmpty())
        return suggestedFileName(shownTitle, 0, 0, QString(), QString(), QString(), ExportFormat::Markdown);
    return fittedFileName(shownTitle, QStringLiteral(" (") + qualifier + QStringLiteral(") - Annotations.md"));
}

namespace {

// Enough for any front matter Pagelark writes and most that editors add.
constexpr qint64 frontMatterReadLimit = 64 * 1024;

// File systems that fold case or normalise names see these as one name.
QString nameKey(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

struct FolderContents {
    QSet<QString> takenKeys; // every name in the folder that is not one of our books' files
    QHash<QString, QStringList> filesOfBook; // asset ID → file names, in name order
};

FolderContents scan(const QString& folder, const QSet<QString>& syncedAssetIds)
{
    FolderContents contents;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        std::optional<QString> assetId;
        if (!entry.isSymLink() && entry.isFile() && name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive)) {
            QFile file(entry.filePath());
            if (file.open(QIODevice::ReadOnly))
                assetId = frontMatterValue(file.read(frontMatterReadLimit), QStringLiteral("assetId"));
        }
        if (assetId && syncedAssetIds.contains(*assetId))
            contents.filesOfBook[*assetId].append(name);
        else
            contents.takenKeys.insert(nameKey(name));
    }
    return contents;
}

struct Placement {
    QString target; // the file name the book's notes get
    QString existing; // the book's file found in the folder, if any
};

// Each book's file name. Names in use by anything else in the folder (another book's file
// included, even when that one is about to be renamed) are never given out, so no write can
// land on a file that is not the book's own; books are placed in asset ID order so that the
// result does not depend on the library's order.
QHash<QString, Placement> placeBooks(const QList<const NotesBook*>& books, const FolderContents& contents)
{
    QSet<QString> taken = contents.takenKeys;
    for (auto it = contents.filesOfBook.cbegin(); it != contents.filesOfBook.cend(); ++it) {
        for (const QString& name : it.value())
            taken.insert(nameKey(name));
    }
    QList<const NotesBook*> ordered = books;
    std::sort(ordered.begin(), ordered.end(),
        [](const NotesBook* a, const NotesBook* b) { return a->book.assetId < b->book.assetId; });

    QHash<QString, Placement> placements;
    QSet<QString> given;
    for (const NotesBook* notes : ordered) {
        const QString& assetId = notes->book.assetId;
        const QStringList own = contents.filesOfBook.value(assetId);
        QSet<QString> ownKeys;
        for (const QString& name : own)
            ownKeys.insert(nameKey(name));
        const auto available = [&](const QString& name) {
            const QString key = nameKey(name);
            return !given.contains(key) && (ownKeys.contains(key) || !taken.contains(key));
        };
        const QString plain = NotesFolderSync::fileName(notes->book.title);
        const QString qualified = NotesFolderSync::fileName(notes->book.title, assetId);
        // A name the book's file already has stays while it is still one of the book's names,
        // even when the plain one has come free: links to the file keep working.
        QString target;
        for (const QString& name : { plain, qualified }) {
            if (target.isEmpty() && ownKeys.contains(nameKey(name)) && available(name))
                target = name;
        }
        if (target.isEmpty())
            target = available(plain) ? plain : qualified;
        for (int n = 2; !available(target); ++n)
            target = NotesFolderSync::fileName(notes->book.title, assetId + QLatin1Char(' ') + QString::number(n));
        given.insert(nameKey(target));

        Placement placement { target, QString() };
        const auto same = std::find_if(
            own.begin(), own.end(), [&](const QString& name) { return nameKey(name) == nameKey(target); });
        if (same != own.end())
            placement.existing = *same;
        else if (!own.isEmpty())
            placement.existing = own.first();
        placements.insert(assetId, placement);
    }
    return placements;
}

// The generated part may not hold the end line itself (a note can be any text), or the next
// sync would take what follows it for the reader's own.
QByteArray withEndLinesEscaped(QByteArray body)
{
    qsizetype at = 0;
    while (at < body.size()) {
        qsizetype next = body.indexOf('\n', at);
        if (next < 0)
            next = body.size();
        QByteArrayView line(body.constData() + at, next - at);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line == QByteArrayView(NotesFolderSync::endLine)) {
            body.insert(at, '\\');
            ++next;
        }
        at = next + 1;
    }
    return body;
}

// What follows the end line, or none when the file has no end line.
std::optional<QByteArray> readersSection(const QByteArray& file)
{
    qsizetype at = 0;
    while (at < file.size()) {
        qsizetype next = file.indexOf('\n', at);
        const qsizetype lineEnd = next < 0 ? file.size() : next;
        QByteArrayView line(file.constData() + at, lineEnd - at);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line == QByteArrayView(NotesFolderSync::endLine))
            return next < 0 ? QByteArray() : file.mid(next + 1);
        if (next < 0)
            break;
        at = next + 1;
    }
    return std::nullopt;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // A short write or a failed flush (full disk, size limit) keeps the old file.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString lockFilePath(const QString& folder)
{
    const QByteArray key = QFileInfo(folder).absoluteFilePath().toUtf8();
    return AppPaths::dataFolder() + QStringLiteral("/NotesSync-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16))
        + QStringLiteral(".lock");
}

enum class Outcome { written, renamed, renamedAndWritten, unchanged, failed };

// Puts one book's rendered notes in place: the reader's section of its existing file kept, the
// file renamed first when its name changed, nothing written when nothing changed.
Outcome placeNotes(const QDir& folder, const Placement& placement, const QByteArray& rendered, QString* failure)
{
    // One blank line before the end line, however the template ends.
    QByteArray content = withEndLinesEscaped(rendered);
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    content += "\n\n" + NotesFolderSync::endLine + '\n';

    QByteArray old;
    if (!placement.existing.isEmpty()) {
        QFile file(folder.filePath(placement.existing));
        if (!file.open(QIODevice::ReadOnly)) {
            *failure = QCoreApplication::translate("NotesFolderSync", "\"%1\" could not be read: %2")
                           .arg(placement.existing, file.errorString());
            return Outcome::failed;
        }
        old = file.readAll();
        const std::optional<QByteArray> kept = readersSection(old);
        if (!kept) {
            *failure = QCoreApplication::translate("NotesFolderSync",
                "\"%1\" has lost its line %2, so your own notes cannot be told from "
                "Pagelark's; it was left as it is (put the line back above your notes)")
                           .arg(placement.existing, QString::fromLatin1(NotesFolderSync::endLine));
            return Outcome::failed;
        }
        content += *kept;
    }

    const bool moves = !placement.existing.isEmpty() && placement.existing != placement.target;
    if (moves && !QFile::rename(folder.filePath(placement.existing), folder.filePath(placement.target))) {
        *failure = QCoreApplication::translate("NotesFolderSync", "\"%1\" could not be renamed to \"%2\"")
                       .arg(placement.existing, placement.target);
        return Outcome::failed;
    }
    if (!placement.existing.isEmpty() && content == old)
        return moves ? Outcome::renamed : Outcome::unchanged;
    QString error;
    if (!writeWhole(folder.filePath(placement.target), content, &error)) {
        *failure = QCoreApplication::translate("NotesFolderSync", "\"%1\" could not be written: %2")
                       .arg(placement.target, error);
        return Outcome::failed;
    }
    return moves ? Outcome::renamedAndWritten : Outcome::written;
}

} // namespace

NotesSyncReport NotesFolderSync::run(
    const QList<NotesBook>& books, const Progress& progress, const std::atomic_bool* cancel) const
{
    NotesSyncReport report;

    const QFileInfo folderInfo(m_folder);
    if (!folderInfo.exists() && folderInfo.dir().exists())
        QDir().mkdir(m_folder);
    if (!QFileInfo(m_folder).isDir()) {
        report.error = QFileInfo::exists(m_folder)
            ? QCoreApplication::translate("NotesFolderSync", "\"%1\" is not a folder.")
                  .arg(QDir::toNativeSeparators(m_folder))
            : QCoreApplication::translate("NotesFolderSync", "The folder \"%1\" does not exist.")
                  .arg(QDir::toNativeSeparators(m_folder));
        return report;
    }
    QDir().mkpath(AppPaths::dataFolder());
    QLockFile lock(lockFilePath(m_folder));
    if (!lock.tryLock(30000)) {
        report.error = QCoreApplication::translate("NotesFolderSync", "Another sync into \"%1\" is still running.")
                           .arg(QDir::toNativeSeparators(m_folder));
        return report;
    }

    // One file per asset ID: a book listed twice is synced once.
    QList<const NotesBook*> unique;
    QSet<QString> assetIds;
    for (const NotesBook& notes : books) {
        if (!assetIds.contains(notes.book.assetId)) {
            assetIds.insert(notes.book.assetId);
            unique.append(&notes);
        }
    }
    report.total = int(unique.size());
    const FolderContents contents = scan(m_folder, assetIds);
    const QHash<QString, Placement> placements = placeBooks(unique, contents);
    const QDir folder(m_folder);

    bool firstRendered = true;
    for (const NotesBook* notes : unique) {
        if (cancel && cancel->load()) {
            report.cancelled = true;
            break;
        }
        const Book& book = notes->book;
        const std::optional<QByteArray> rendered = m_template.render(*notes);
        const bool findable = rendered && frontMatterValue(*rendered, QStringLiteral("assetId")) == book.assetId;
        if (!findable && firstRendered) {
            report.error = rendered
                ? QCoreApplication::translate("NotesFolderSync",
                    "%1 does not write the book's assetId into its front matter (assetId: "
                    "{{ASSET_ID:x-yaml}}), so the files could not be found again.")
                      .arg(m_template.name())
                : QCoreApplication::translate("NotesFolderSync", "%1 could not be expanded.").arg(m_template.name());
            return report;
        }
        firstRendered = false;

        const Placement placement = placements.value(book.assetId);
        QString failure = QCoreApplication::translate(
            "NotesFolderSync", "the template did not write its assetId into the front matter");
        switch (findable ? placeNotes(folder, placement, *rendered, &failure) : Outcome::failed) {
        case Outcome::written:
            report.written.append(placement.target);
            break;
        case Outcome::renamedAndWritten:
            report.written.append(placement.target);
            report.renamed.append(placement.target);
            break;
        case Outcome::renamed:
            report.renamed.append(placement.target);
            break;
        case Outcome::unchanged:
            ++report.unchanged;
            break;
        case Outcome::failed:
            report.failures.append({ book.assetId, exporting::titleOrFallback(book), failure });
            break;
        }
        ++report.done;
        if (progress)
            progress(report.done, report.total);
    }
    return report;
}

} // namespace pagelark
