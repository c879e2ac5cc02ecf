/*
 * Runs "book ASSET_ID": it loads the library from the source chosen by --source, picks the book
 * whose asset ID matches exactly, and fills in its chapter titles. It then prints the book either
 * as indented JSON or as text, with the title, the author and a count, then each annotation under
 * a heading for its chapter. printAnnotation writes one annotation: a bracketed header, the
 * indented text and note, and a blank line after.
 */
#include "browse/library_list.h"
#include "cli/commands.h"
#include "export/json_export.h"
#include "metadata/chapter_table_cache.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace pagelark::cli {

namespace {

void printAnnotation(QTextStream& out, const Annotation& a)
{
    // The header holds the type label, then the creation time in local time to the minute, then
    // the removal date when there is one, joined by " · ".
    QStringList header { typeLabel(a.type) };
    if (a.creationDate)
        header << dateFromAppleSeconds(*a.creationDate).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (a.removedSince)
        header << QStringLiteral("removed from Apple Books ")
                + a.removedSince->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    out << "[" << header.join(QStringLiteral(" · ")) << "]\n";
    // Every line gets two spaces of indent, including lines after inner newlines: "a\nb" becomes "
    // a\n  b".
    const auto indented = [&](const QString& text) {
        QString block = text;
        block.replace(u'\n', QStringLiteral("\n  "));
        return QStringLiteral("  ") + block;
    };
    // A missing or empty text or note prints nothing; the blank line always ends the block.
    if (a.selectedText && !a.selectedText->isEmpty())
        out << indented(*a.selectedText) << '\n';
    if (a.note && !a.note->isEmpty())
        out << indented(QCoreApplication::translate("pagelark-cli", "Note: %1").arg(*a.note)) << '\n';
    out << '\n';
}

} // namespace

int runBookCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption includeOrphans(QStringLiteral("include-orphans"),
        QCoreApplication::translate("pagelark-cli", "Also find annotations whose book is missing from the library."));
    const QCommandLineOption json(QStringLiteral("json"),
        QCoreApplication::translate("pagelark-cli", "Print every field of the book and its annotations as JSON."));
    parser.addOptions({ includeOrphans, json });
    context.acceptSource();
    if (const auto exit = context.parse(parser, args, QStringLiteral("ASSET_ID")))
        return *exit;
    if (parser.positionalArguments().size() != 1)
        return context.usageError(QCoreApplication::translate("pagelark-cli", "book needs exactly one asset ID."));
    const QString assetId = parser.positionalArguments().first();

    std::optional<QList<Book>> books = context.loadLibrary(parser.isSet(includeOrphans));
    if (!books)
        return exitFailure;
    // The comparison is exact and case-sensitive, and the first match wins.
    auto book = std::find_if(books->begin(), books->end(), [&](const Book& b) { return b.assetId == assetId; });
    if (book == books->end())
        return context.fail(
            QCoreApplication::translate("pagelark-cli", "No book with annotations has the asset ID \"%1\".")
                .arg(assetId));
    ChapterTableCache chapters;
    // Chapters are resolved before either output form is written.
    resolveChapters(*book, chapters);

    if (parser.isSet(json)) {
        QJsonObject object = bookJson(*book, true);
        // The removed count is added only when reading from the backup.
        if (context.source() == AnnotationDataSource::Backup)
            object.insert(QStringLiteral("removedAnnotationCount"), book->removedAnnotationCount());
        context.out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }
    QTextStream& out = context.out();
    out << book->title << '\n';
    if (!book->author.isEmpty())
        out << book->author << '\n';
    out << annotationCountText(book->annotations.size()) << "\n\n";
    // Annotations come in reading order, so each chapter's title heads its run.
    std::optional<QString> chapter;
    for (const Annotation& a : book->annotations) {
        // A heading is printed only when the chapter changes to a known one. An annotation without
        // a chapter prints no heading but resets `chapter`, so the same chapter after it gets its
        // heading again.
        if (a.chapter && a.chapter != chapter)
            out << "== " << *a.chapter << " ==\n\n";
        chapter = a.chapter;
        printAnnotation(out, a);
    }
    return exitSuccess;
}

} // namespace pagelark::cli
