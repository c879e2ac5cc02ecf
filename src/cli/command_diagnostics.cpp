/*
 * Runs the diagnostics subcommand, which checks the database and reports what it finds. It accepts
 * only a --json flag and no positional arguments. It gets a DatabaseDiagnosticInfo from the
 * context's reader, then prints it either as one indented JSON object or as a text report. The
 * report has a summary of counts, the excluded data, an optional list of orphaned asset IDs and
 * the two database paths. The exit code comes from the context's helpers or is exitSuccess.
 */
#include "cli/commands.h"
#include "library/database_diagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>

namespace pagelark::cli {

namespace {

// Turns a found path into the platform's native separators; a missing path becomes the translated
// "Not found", so the Locations section always has text.
QString pathText(const std::optional<QString>& path)
{
    return path ? QDir::toNativeSeparators(*path) : QCoreApplication::translate("pagelark-cli", "Not found");
}

} // namespace

int runDiagnosticsCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption json(
        QStringLiteral("json"), QCoreApplication::translate("pagelark-cli", "Print every field as JSON."));
    parser.addOption(json);
    // When parse yields a value, the run ends here with that exit code.
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QCoreApplication::translate("pagelark-cli", "diagnostics takes no arguments."));

    // The result holds either the info or an error; on error, only the error's description is
    // reported and nothing else is printed.
    const auto result = collectDiagnostics(context.reader());
    if (!result)
        return context.fail(
            QCoreApplication::translate("pagelark-cli", "Diagnostic failed: %1").arg(description(result.error())));
    const DatabaseDiagnosticInfo& info = result.value();
    if (parser.isSet(json)) {
        context.out() << QJsonDocument(toJson(info)).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }

    QTextStream& out = context.out();
    // QT_TRANSLATE_NOOP only marks each literal for extraction and returns it unchanged, so this
    // lambda does the real lookup at run time.
    const auto translated = [](const char* text) { return QCoreApplication::translate("pagelark-cli", text); };
    // The summary's labels in a column, their figures lined up after it.
    const auto column
        = [&](const char* label) { return QStringLiteral("  ") + translated(label).leftJustified(24) + u' '; };
    out << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Database Diagnostics")) << "\n\n"
        << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Summary")) << '\n'
        << column(QT_TRANSLATE_NOOP("pagelark-cli", "Books in Database:")) << info.totalBooksInDB << '\n'
        << column(QT_TRANSLATE_NOOP("pagelark-cli", "Total Annotations:")) << info.totalAnnotationsInDB << '\n'
        << column(QT_TRANSLATE_NOOP("pagelark-cli", "Books with Annotations:")) << info.booksWithAnnotations << '\n'
        << column(QT_TRANSLATE_NOOP("pagelark-cli", "Orphaned Annotations:")) << info.annotationsWithoutBooks << '\n'
        << '\n'
        << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Excluded Data")) << '\n'
        << "  " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Deleted annotations:")) << ' '
        << info.deletedAnnotations << '\n'
        << "  " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Empty annotations:")) << ' ' << info.emptyAnnotations
        << '\n';
    // The explanation and the ID list appear only when orphaned IDs exist; otherwise the report
    // goes straight to the database locations.
    if (!info.orphanedAssetIds.isEmpty()) {
        out << '\n'
            << translated(QT_TRANSLATE_NOOP("pagelark-cli",
                   "These annotations exist but have no matching book in the Books database. This could happen if:"))
            << '\n'
            << "  • " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "The book was deleted from Apple Books")) << '\n'
            << "  • " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Database synchronization is pending")) << '\n'
            << "  • " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "The book hasn't been fully synced")) << '\n'
            << '\n'
            << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Orphaned Asset IDs")) << '\n'
            << "  " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "%1 total")).arg(info.orphanedAssetIds.size())
            << '\n';
        // At most 20 IDs are listed, numbered and right-aligned to width 3. For example, 45 IDs
        // print entries 1 to 20, then "... and 25 more".
        constexpr qsizetype shown = 20;
        for (qsizetype i = 0; i < std::min(shown, info.orphanedAssetIds.size()); ++i)
            out << "  " << QString::number(i + 1).rightJustified(3) << ". " << info.orphanedAssetIds[i] << '\n';
        if (info.orphanedAssetIds.size() > shown)
            out << "  "
                << translated(QT_TRANSLATE_NOOP("pagelark-cli", "... and %1 more"))
                       .arg(info.orphanedAssetIds.size() - shown)
                << '\n';
    }
    // The Locations section is always printed, even for a database that was not found.
    out << '\n'
        << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Database Locations")) << '\n'
        << "  " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Books Database:")) << ' ' << pathText(info.booksDBPath)
        << '\n'
        << "  " << translated(QT_TRANSLATE_NOOP("pagelark-cli", "Annotations Database:")) << ' '
        << pathText(info.annotationsDBPath) << '\n';
    return exitSuccess;
}

} // namespace pagelark::cli
