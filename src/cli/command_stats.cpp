/*
 * Runs the stats subcommand, which prints figures about the library's books and annotations. The
 * library is loaded, optionally with orphaned annotations, and libraryStatistics computes the
 * figures from it. These are printed either as one JSON object or as three text sections: the
 * overview cards, a table of the most annotated books, and the counts per annotation type.
 */
#include "browse/library_statistics.h"
#include "cli/commands.h"
#include "cli/text_table.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pagelark::cli {

namespace {

// Builds the JSON from the computed figures. The rank entries and type rows become arrays, and
// each type's percent is computed with percentOf from its count and total.
QJsonObject statisticsJson(const LibraryStatistics& s)
{
    QJsonArray top;
    for (const RankedBook& book : s.mostAnnotated) {
        top.append(QJsonObject { { QStringLiteral("rank"), book.rank }, { QStringLiteral("title"), book.title },
            { QStringLiteral("author"), book.author }, { QStringLiteral("annotationCount"), book.annotationCount } });
    }
    QJsonArray types;
    for (const AnnotationTypeRow& row : s.typeRows) {
        types.append(QJsonObject { { QStringLiteral("type"), row.type }, { QStringLiteral("count"), row.count },
            { QStringLiteral("total"), row.total }, { QStringLiteral("percent"), percentOf(row.count, row.total) } });
    }
    return {
        { QStringLiteral("totalBooks"), s.totalBooks },
        { QStringLiteral("totalAnnotations"), s.totalAnnotations },
        { QStringLiteral("totalWords"), s.totalWords },
        { QStringLiteral("averagePerBook"), s.averagePerBook },
        { QStringLiteral("mostAnnotatedBooks"), top },
        { QStringLiteral("annotationTypes"), types },
    };
}

} // namespace

int runStatsCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption includeOrphans(QStringLiteral("include-orphans"),
        QCoreApplication::translate("pagelark-cli", "Also count annotations whose book is missing from the library."));
    const QCommandLineOption json(
        QStringLiteral("json"), QCoreApplication::translate("pagelark-cli", "Print the figures as JSON."));
    parser.addOptions({ includeOrphans, json });
    context.acceptSource();
    // When parse yields a value, the run ends with that exit code.
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QCoreApplication::translate("pagelark-cli", "stats takes no arguments."));

    const std::optional<QList<Book>> books = context.loadLibrary(parser.isSet(includeOrphans));
    if (!books)
        return exitFailure;
    const LibraryStatistics s = libraryStatistics(*books);

    if (parser.isSet(json)) {
        context.out() << QJsonDocument(statisticsJson(s)).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }

    QTextStream& out = context.out();
    out << QCoreApplication::translate("pagelark-cli", "Overview") << '\n';
    for (const StatCard& card : s.cards)
        out << "  " << card.title.leftJustified(20) << ' ' << card.value << '\n';
    out << '\n' << QCoreApplication::translate("pagelark-cli", "Most Annotated Books") << '\n';
    // The section heading is always printed, but the table only when some book ranks.
    if (!s.mostAnnotated.isEmpty()) {
        TextTable table(
            { { QStringLiteral("#"), 0, true }, { QCoreApplication::translate("pagelark-cli", "Title"), 48 },
                { QCoreApplication::translate("pagelark-cli", "Author"), 28 },
                { QCoreApplication::translate("pagelark-cli", "Annotations"), 0, true } });
        for (const RankedBook& book : s.mostAnnotated)
            table.addRow(
                { QString::number(book.rank), book.title, book.author, QString::number(book.annotationCount) });
        table.print(out);
    }
    out << '\n' << QCoreApplication::translate("pagelark-cli", "Annotation Types") << '\n';
    // Type names are translated in the "Labels" context only here, so the JSON keeps the
    // untranslated type; shareText formats the row's share.
    for (const AnnotationTypeRow& row : s.typeRows)
        out << "  " << QCoreApplication::translate("Labels", row.type.toUtf8().constData()).leftJustified(20) << ' '
            << row.count << ' ' << shareText(row) << '\n';
    return exitSuccess;
}

} // namespace pagelark::cli
