#include "cli/commands.h"

#include "export/book_export.h"
#include "export/multi_book_export.h"
#include "metadata/chapter_table_cache.h"

#include <algorithm>
#include <optional>

namespace pagelark::cli {

namespace {

std::optional<ExportFormat> formatNamed(const QString& name)
{
    if (name == QLatin1String("markdown") || name == QLatin1String("md"))
        return ExportFormat::markdown;
    if (name == QLatin1String("text") || name == QLatin1String("txt"))
        return ExportFormat::plainText;
    if (name == QLatin1String("csv"))
        return ExportFormat::csv;
    return std::nullopt;
}

} // namespace

int runExportCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption book(
        QStringLiteral("book"), QStringLiteral("Export the book with this asset ID."), QStringLiteral("ASSET_ID"));
    const QCommandLineOption all(
        QStringLiteral("all"), QStringLiteral("Export every book into one file, most annotated first."));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("markdown (the default), text or csv."),
        QStringLiteral("FORMAT"), QStringLiteral("markdown"));
    const QCommandLineOption output({ QStringLiteral("o"), QStringLiteral("output") },
        QStringLiteral("Write to FILE (atomically) instead of standard output."), QStringLiteral("FILE"));
    const QCommandLineOption chapters(QStringLiteral("chapters"),
        QStringLiteral("Add each annotation's chapter: a line above each chapter's first annotation, a last CSV "
                       "column \"Chapter\"."));
    parser.addOptions({ book, all, format, output, chapters });
    context.acceptSource();
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QStringLiteral("export takes no arguments besides its options."));
    if (parser.isSet(book) == parser.isSet(all))
        return context.usageError(QStringLiteral("export needs either --book ASSET_ID or --all."));
    const std::optional<ExportFormat> chosenFormat = formatNamed(parser.value(format));
    if (!chosenFormat)
        return context.usageError(
            QStringLiteral("Unknown format \"%1\": use markdown, text or csv.").arg(parser.value(format)));

    std::optional<QList<Book>> books = context.loadLibrary(false);
    if (!books)
        return exitFailure;

    const ExportOptions options { .chapters = parser.isSet(chapters) };
    ChapterTableCache chapterTables;
    QString text;
    if (parser.isSet(all)) {
        if (options.chapters)
            resolveChapters(*books, chapterTables);
        // The reader delivers the library most annotated first, the order the sidebar starts in.
        text = combinedText(*books, *chosenFormat, options);
    } else {
        const QString assetId = parser.value(book);
        const auto found
            = std::find_if(books->begin(), books->end(), [&](const Book& b) { return b.assetId == assetId; });
        if (found == books->end())
            return context.fail(QStringLiteral("No book with annotations has the asset ID \"%1\".").arg(assetId));
        if (options.chapters)
            resolveChapters(*found, chapterTables);
        text = exportText(*found, found->annotations, *chosenFormat, options);
    }

    if (!parser.isSet(output)) {
        context.out() << text;
        context.out().flush();
        if (context.out().status() != QTextStream::Ok)
            return context.fail(QStringLiteral("Failed to write the export to standard output."));
        return exitSuccess;
    }
    QString error;
    if (!saveText(parser.value(output), text, &error)) {
        const QString prefix
            = parser.isSet(all) ? QStringLiteral("Failed to export books: ") : QStringLiteral("Failed to save file: ");
        return context.fail(prefix + error);
    }
    return exitSuccess;
}

} // namespace pagelark::cli
