/*
 * Runs "books": it lists the books that have annotations, loaded from the chosen source,
 * optionally filtered by title or author text and by genre, and sorted in one of the sidebar's
 * orders. The output is either a JSON array, with each book's annotations when --annotations is
 * given, or a fixed-width table followed by a line of totals. The sort names are built once from
 * every BookSortOption value; the same list appears in the option's help and in the unknown-order
 * error.
 */
#include "browse/library_list.h"
#include "cli/commands.h"
#include "cli/text_table.h"
#include "export/json_export.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace pagelark::cli {

int runBooksCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption includeOrphans(QStringLiteral("include-orphans"),
        QCoreApplication::translate("pagelark-cli",
            "Also list annotations whose book is missing from the library, under \"[Missing Book Data]\"."));
    const QCommandLineOption json(QStringLiteral("json"),
        QCoreApplication::translate("pagelark-cli", "Print every field of every book as JSON."));
    const QCommandLineOption withAnnotations(QStringLiteral("annotations"),
        QCoreApplication::translate("pagelark-cli", "With --json: include each book's annotations."));
    const QCommandLineOption search(QStringLiteral("search"),
        QCoreApplication::translate("pagelark-cli", "Only books whose title or author contains TEXT, ignoring case."),
        QStringLiteral("TEXT"));
    const QCommandLineOption genre(QStringLiteral("genre"),
        QCoreApplication::translate("pagelark-cli", "Only books of exactly this genre."), QStringLiteral("GENRE"));
    QStringList sortNames;
    // Each order is listed as its English label in quotes, then the name in parentheses.
    for (const BookSortOption option : optionValues<BookSortOption>())
        sortNames.append(QStringLiteral("\"%1\" (%2)").arg(optionEnglishLabel(option), optionName(option)));
    const QCommandLineOption sort(QStringLiteral("sort"),
        QCoreApplication::translate("pagelark-cli", "Order as the sidebar does: %1. Without it, most annotated first.")
            .arg(sortNames.join(QStringLiteral(", "))),
        QStringLiteral("ORDER"));
    parser.addOptions({ includeOrphans, json, withAnnotations, search, genre, sort });
    context.acceptSource();
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QCoreApplication::translate("pagelark-cli", "books takes no arguments."));
    // The library's own order is by annotation count; a stable sort by it keeps that order.
    BookSortOption order = BookSortOption::AnnotationCount;
    if (parser.isSet(sort)) {
        // An unrecognised name is a usage error (exit 2) that lists the accepted names.
        const std::optional<BookSortOption> named = optionFromStored<BookSortOption>(parser.value(sort));
        if (!named)
            return context.usageError(
                QCoreApplication::translate("pagelark-cli", "Unknown order \"%1\"; use one of %2.")
                    .arg(parser.value(sort), sortNames.join(QStringLiteral(", "))));
        order = *named;
    }

    std::optional<QList<Book>> books = context.loadLibrary(parser.isSet(includeOrphans));
    if (!books)
        return exitFailure;
    // filteredBooks runs only when a filter or an order was given; otherwise the loaded order
    // stands. An unset genre passes the all-genres entry, and an unset search passes an empty
    // text.
    if (parser.isSet(search) || parser.isSet(genre) || parser.isSet(sort)) {
        books = filteredBooks(
            *books, false, parser.isSet(genre) ? parser.value(genre) : allGenresEntry, parser.value(search), order);
    }

    if (parser.isSet(json)) {
        QJsonArray array;
        for (const Book& book : *books) {
            QJsonObject object = bookJson(book, parser.isSet(withAnnotations));
            // The removed count is included only when reading from the backup.
            if (context.source() == AnnotationDataSource::Backup)
                object.insert(QStringLiteral("removedAnnotationCount"), book.removedAnnotationCount());
            array.append(object);
        }
        context.out() << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }

    // Counted as the sidebar counts them: a note with a highlight is a highlight, notes are
    // standalone notes only.
    TextTable table({
        { QCoreApplication::translate("pagelark-cli", "Title"), 48 },
        { QCoreApplication::translate("pagelark-cli", "Author"), 28 },
        { QCoreApplication::translate("pagelark-cli", "Highlights"), 0, true },
        { QCoreApplication::translate("pagelark-cli", "Notes"), 0, true },
        { QCoreApplication::translate("pagelark-cli", "Genre"), 24 },
        // What `book` and `export --book` take; never cut, so it can be copied whole.
        { QCoreApplication::translate("pagelark-cli", "Asset ID"), 0 },
    });
    // Counts every annotation, including kinds that fall in neither column.
    qsizetype annotationTotal = 0;
    for (const Book& book : *books) {
        // Not `tally`: its word count would cost more than the rest of the table.
        int highlights = 0;
        int notes = 0;
        for (const Annotation& a : book.annotations) {
            // Each comparison adds 0 or 1, so a note with a highlight counts once, as a highlight,
            // and never as a note.
            highlights += a.type == AnnotationKind::highlight || a.type == AnnotationKind::noteWithHighlight;
            notes += a.type == AnnotationKind::note;
        }
        annotationTotal += book.annotations.size();
        table.addRow({ book.title, book.author, QString::number(highlights), QString::number(notes),
            book.genre.value_or(QString()), book.assetId });
    }
    table.print(context.out());
    // Totals are for the books shown, after any filtering.
    context.out() << '\n' << bookCountText(books->size()) << ", " << annotationCountText(annotationTotal) << '\n';
    return exitSuccess;
}

} // namespace pagelark::cli
