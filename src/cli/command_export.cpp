/*
 * Runs the export subcommand, which writes one book, or all chosen books, in a chosen format.
 * Exactly one of --book and --all must be given, and the format name must map to an ExportFormat.
 * Shared filter options are read through ExportFilterOptions, which returns either a usage message
 * or ExportFilters. The library is loaded with the filters' orphan setting. The text is then
 * built, optionally with chapters resolved through a ChapterTableCache. It is printed to standard
 * output or handed to saveText when --output is given.
 */
#include "cli/commands.h"
#include "cli/export_filters.h"

#include "export/book_export.h"
#include "export/multi_book_export.h"
#include "metadata/chapter_table_cache.h"
#include "prefs/copied_annotations_store.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace pagelark::cli {

int runExportCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption book(QStringLiteral("book"),
        QCoreApplication::translate("pagelark-cli", "Export the book with this asset ID."), QStringLiteral("ASSET_ID"));
    const QCommandLineOption all(QStringLiteral("all"),
        QCoreApplication::translate("pagelark-cli", "Export every book into one file, most annotated first."));
    const QCommandLineOption format(QStringLiteral("format"),
        QCoreApplication::translate("pagelark-cli", "markdown (the default), text, csv, json or html."),
        QStringLiteral("FORMAT"), QStringLiteral("markdown"));
    const QCommandLineOption output({ QStringLiteral("o"), QStringLiteral("output") },
        QCoreApplication::translate("pagelark-cli",
            "Write to FILE instead of standard output: a file is replaced only once complete, a pipe "
            "or device is written in place."),
        QStringLiteral("FILE"));
    const QCommandLineOption chapters(QStringLiteral("chapters"),
        QCoreApplication::translate("pagelark-cli",
            "Add each annotation's chapter: a line above each chapter's first annotation, a last CSV "
            "column \"Chapter\"."));
    parser.addOptions({ book, all, format, output, chapters });
    // The same instance registers its options before parsing and reads them back after, so both
    // steps see the same option objects.
    const ExportFilterOptions filterOptions;
    parser.addOptions(filterOptions.options());
    context.acceptSource();
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "export takes no arguments besides its options."));
    // Equal flags mean both were given or neither was, and either case is a usage error.
    if (parser.isSet(book) == parser.isSet(all))
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "export needs either --book ASSET_ID or --all."));
    const std::optional<ExportFormat> chosenFormat = exportFormatNamed(parser.value(format));
    if (!chosenFormat)
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "Unknown format \"%1\": use markdown, text, csv, json or html.")
                .arg(parser.value(format)));
    // The result is a variant: a QString holds a usage problem, otherwise it holds ExportFilters.
    // The read depends on whether --all is set and on the chosen format.
    const auto readFilters = filterOptions.read(parser, parser.isSet(all), *chosenFormat);
    if (const QString* problem = std::get_if<QString>(&readFilters))
        return context.usageError(*problem);
    const ExportFilters& filters = std::get<ExportFilters>(readFilters);

    // The filters decide whether books for orphaned annotations are loaded; an empty optional ends
    // the run with exitFailure and no further message here.
    std::optional<QList<Book>> books = context.loadLibrary(filters.includeOrphans);
    if (!books)
        return exitFailure;

    ExportOptions options = filters.options;
    options.chapters = parser.isSet(chapters);
    // One cache serves every resolveChapters call of this run, so each book's chapter table is
    // looked up once.
    ChapterTableCache chapterTables;
    QString text;
    if (parser.isSet(all)) {
        // With --all, the filters pick and order the books, and combinedText joins them into one
        // text.
        QList<Book> chosen = booksToExport(*books, filters);
        if (options.chapters)
            resolveChapters(chosen, chapterTables);
        text = combinedText(chosen, *chosenFormat, options);
    } else {
        const QString assetId = parser.value(book);
        // Takes the first loaded book with the given asset ID; when there is none, the run fails
        // with a message naming the ID.
        const auto found
            = std::find_if(books->begin(), books->end(), [&](const Book& b) { return b.assetId == assetId; });
        if (found == books->end())
            return context.fail(
                QCoreApplication::translate("pagelark-cli", "No book with annotations has the asset ID \"%1\".")
                    .arg(assetId));
        if (options.chapters)
            resolveChapters(*found, chapterTables);
        // Copied marks are the app's, from the same preferences.
        const QSet<QString> copied = filters.annotations.hideCopiedHighlights
            ? CopiedAnnotationsStore(context.defaults()).copied()
            : QSet<QString>();
        text = exportText(*found, annotationsToExport(*found, filters, copied), *chosenFormat, options);
    }

    if (!parser.isSet(output)) {
        context.out() << text; // a failed write is reported when the output is finished
        return exitSuccess;
    }
    QString error;
    // On failure saveText fills error, which is added to a message that differs between the --all
    // and --book cases.
    if (!saveText(parser.value(output), text, &error)) {
        return context.fail(parser.isSet(all)
                ? QCoreApplication::translate("pagelark-cli", "Failed to export books: %1").arg(error)
                : QCoreApplication::translate("pagelark-cli", "Failed to save file: %1").arg(error));
    }
    return exitSuccess;
}

} // namespace pagelark::cli
