#include "browse/library_list.h"
#include "cli/commands.h"
#include "cli/text_table.h"
#include "export/json_export.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pagelark::cli {

int runBooksCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption includeOrphans(QStringLiteral("include-orphans"),
        QStringLiteral("Also list annotations whose book is missing from the library, under \"[Missing Book Data]\"."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print every field of every book as JSON."));
    const QCommandLineOption withAnnotations(
        QStringLiteral("annotations"), QStringLiteral("With --json: include each book's annotations."));
    const QCommandLineOption search(QStringLiteral("search"),
        QStringLiteral("Only books whose title or author contains TEXT, ignoring case."), QStringLiteral("TEXT"));
    const QCommandLineOption genre(
        QStringLiteral("genre"), QStringLiteral("Only books of exactly this genre."), QStringLiteral("GENRE"));
    QStringList sortNames;
    for (const BookSortOption option : allBookSortOptions)
        sortNames.append(QStringLiteral("\"%1\" (%2)").arg(displayName(option), caseName(option)));
    const QCommandLineOption sort(QStringLiteral("sort"),
        QStringLiteral("Order as the sidebar does: ") + sortNames.join(QStringLiteral(", "))
            + QStringLiteral(". Without it, most annotated first."),
        QStringLiteral("ORDER"));
    parser.addOptions({ includeOrphans, json, withAnnotations, search, genre, sort });
    context.acceptSource();
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QStringLiteral("books takes no arguments."));
    // The library's own order is by annotation count; a stable sort by it keeps that order.
    BookSortOption order = BookSortOption::annotationCount;
    if (parser.isSet(sort)) {
        const std::optional<BookSortOption> named = bookSortOptionFromName(parser.value(sort));
        if (!named)
            return context.usageError(QStringLiteral("Unknown order \"%1\"; use one of %2.")
                                          .arg(parser.value(sort), sortNames.join(QStringLiteral(", "))));
        order = *named;
    }

    std::optional<QList<Book>> books = context.loadLibrary(parser.isSet(includeOrphans));
    if (!books)
        return exitFailure;
    if (parser.isSet(search) || parser.isSet(genre) || parser.isSet(sort)) {
        books = filteredBooks(
            *books, false, parser.isSet(genre) ? parser.value(genre) : allGenresEntry, parser.value(search), order);
    }

    if (parser.isSet(json)) {
        QJsonArray array;
        for (const Book& book : *books) {
            QJsonObject object = bookJson(book, parser.isSet(withAnnotations));
            if (context.source() == AnnotationDataSource::backup)
                object.insert(QStringLiteral("removedAnnotationCount"), book.removedAnnotationCount());
            array.append(object);
        }
        context.out() << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }

    // Counted as the sidebar counts them: a note with a highlight is a highlight, notes are
    // standalone notes only.
    TextTable table({
        { QStringLiteral("Title"), 48 },
        { QStringLiteral("Author"), 28 },
        { QStringLiteral("Highlights"), 0, true },
        { QStringLiteral("Notes"), 0, true },
        { QStringLiteral("Genre"), 24 },
        // What `book` and `export --book` take; never cut, so it can be copied whole.
        { QStringLiteral("Asset ID"), 0 },
    });
    qsizetype annotationTotal = 0;
    for (const Book& book : *books) {
        // Not `tally`: its word count would cost more than the rest of the table.
        int highlights = 0;
        int notes = 0;
        for (const Annotation& a : book.annotations) {
            highlights += a.type == AnnotationKind::highlight || a.type == AnnotationKind::noteWithHighlight;
            notes += a.type == AnnotationKind::note;
        }
        annotationTotal += book.annotations.size();
        table.addRow({ book.title, book.author, QString::number(highlights), QString::number(notes),
            book.genre.value_or(QString()), book.assetId });
    }
    table.print(context.out());
    context.out() << '\n'
                  << books->size() << (books->size() == 1 ? " book, " : " books, ") << annotationTotal
                  << (annotationTotal == 1 ? " annotation" : " annotations") << '\n';
    return exitSuccess;
}

} // namespace pagelark::cli
