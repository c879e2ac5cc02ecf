#include "cli/commands.h"
#include "library/database_diagnostics.h"

#include <QDir>
#include <QJsonDocument>

namespace pagelark::cli {

namespace {

QString pathText(const std::optional<QString>& path)
{
    return path ? QDir::toNativeSeparators(*path) : QStringLiteral("Not found");
}

} // namespace

int runDiagnosticsCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print every field as JSON."));
    parser.addOption(json);
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QStringLiteral("diagnostics takes no arguments."));

    const auto result = collectDiagnostics(context.reader());
    if (!result)
        return context.fail(QStringLiteral("Diagnostic failed: ") + description(result.error()));
    const DatabaseDiagnosticInfo& info = result.value();
    if (parser.isSet(json)) {
        context.out() << QJsonDocument(toJson(info)).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }

    QTextStream& out = context.out();
    out << "Database Diagnostics\n\nSummary\n"
        << "  Books in Database:       " << info.totalBooksInDB << '\n'
        << "  Total Annotations:       " << info.totalAnnotationsInDB << '\n'
        << "  Books with Annotations:  " << info.booksWithAnnotations << '\n'
        << "  Orphaned Annotations:    " << info.annotationsWithoutBooks << '\n'
        << "\nExcluded Data\n"
        << "  Deleted annotations: " << info.deletedAnnotations << '\n'
        << "  Empty annotations: " << info.emptyAnnotations << '\n';
    if (!info.orphanedAssetIds.isEmpty()) {
        out << "\nThese annotations exist but have no matching book in the Books database. This could happen if:\n"
            << "  • The book was deleted from Apple Books\n"
            << "  • Database synchronization is pending\n"
            << "  • The book hasn't been fully synced\n"
            << "\nOrphaned Asset IDs\n"
            << "  " << info.orphanedAssetIds.size() << " total\n";
        constexpr qsizetype shown = 20;
        for (qsizetype i = 0; i < std::min(shown, info.orphanedAssetIds.size()); ++i)
            out << "  " << QString::number(i + 1).rightJustified(3) << ". " << info.orphanedAssetIds[i] << '\n';
        if (info.orphanedAssetIds.size() > shown)
            out << "  ... and " << info.orphanedAssetIds.size() - shown << " more\n";
    }
    out << "\nDatabase Locations\n"
        << "  Books Database: " << pathText(info.booksDBPath) << '\n'
        << "  Annotations Database: " << pathText(info.annotationsDBPath) << '\n';
    return exitSuccess;
}

} // namespace pagelark::cli
