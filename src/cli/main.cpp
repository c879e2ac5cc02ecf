/*
 * Entry point of the command-line tool. It sets up the Qt application and translations, picks the
 * subcommand named by the first positional argument from a fixed table, and runs it with the
 * remaining arguments. Without a command it prints the version, the usage on stdout when help was
 * asked, or the usage on stderr as a usage error. After the command returns, background work and
 * output are finished, and a failure in either turns a success code into exitFailure.
 */
#include "cli/commands.h"
#include "platform/install_layout.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <csignal>

using namespace pagelark;
using namespace pagelark::cli;

namespace {

// One entry of the dispatch table: the name typed on the command line, an untranslated summary,
// and the function that runs the command.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(CliContext&, const QStringList&);
};

// One line per command; keep them in the order `--help` lists them. The summaries are
// translated where shown.
const Command commands[] = {
    { "books", QT_TRANSLATE_NOOP("pagelark-cli", "List the books that have highlights or notes."), runBooksCommand },
    { "book", QT_TRANSLATE_NOOP("pagelark-cli", "Show one book's highlights and notes in reading order."),
        runBookCommand },
    { "search",
        QT_TRANSLATE_NOOP(
            "pagelark-cli", "Find highlights and notes holding every word of QUERY, ignoring case and accents."),
        runSearchCommand },
    { "export",
        QT_TRANSLATE_NOOP("pagelark-cli", "Export one book or every book to Markdown, plain text, CSV, JSON or HTML."),
        runExportCommand },
    { "sync",
        QT_TRANSLATE_NOOP(
            "pagelark-cli", "Keep a folder of Markdown notes, one file per book, in step with the library."),
        runSyncCommand },
    { "help",
        QT_TRANSLATE_NOOP(
            "pagelark-cli", "List the user guide's topics that mention every word of QUERY (all without one)."),
        runHelpCommand },
    { "metadata",
        QT_TRANSLATE_NOOP("pagelark-cli", "Look up a book's publication details (or every book's, with --all)."),
        runMetadataCommand },
    { "backup",
        QT_TRANSLATE_NOOP(
            "pagelark-cli", "Show the backup's status, merge the library or a saved backup into it, or save a copy."),
        runBackupCommand },
    { "diagnostics",
        QT_TRANSLATE_NOOP("pagelark-cli", "Count what is in the Apple Books databases and what a load leaves out."),
        runDiagnosticsCommand },
    { "stats",
        QT_TRANSLATE_NOOP("pagelark-cli",
            "Show the library's statistics: totals, the most annotated books, the kinds of annotations."),
        runStatsCommand },
};

// The command list is built from the table in table order, with each name padded so the summaries
// line up.
void printUsage(QTextStream& out)
{
    out << QCoreApplication::translate("pagelark-cli", "Usage: pagelark-cli <command> [options]") << "\n\n"
        << QCoreApplication::translate(
               "pagelark-cli", "Reads your Apple Books highlights and notes (never writing to Apple Books).")
        << "\n\n"
        << QCoreApplication::translate("pagelark-cli", "Commands:") << '\n';
    // leftJustified(12) pads short names; a name longer than 12 characters would push its summary
    // right rather than be cut.
    for (const Command& command : commands)
        out << "  " << QString::fromLatin1(command.name).leftJustified(12)
            << QCoreApplication::translate("pagelark-cli", command.summary) << '\n';
    out << '\n'
        << QCoreApplication::translate("pagelark-cli", "Common options:") << '\n'
        << "  --data-folder DIR  "
        << QCoreApplication::translate(
               "pagelark-cli", "Read a copied Apple Books Documents folder instead of the granted one.")
        << '\n'
        << "  --no-backup        "
        << QCoreApplication::translate("pagelark-cli", "Do not merge a load from Apple Books into Pagelark's backup.")
        << '\n'
        << "  --help             "
        << QCoreApplication::translate("pagelark-cli", "Show help (after a command: that command's options).") << '\n'
        << "  --version          " << QCoreApplication::translate("pagelark-cli", "Show the version.") << '\n'
        << '\n'
        << QCoreApplication::translate(
               "pagelark-cli", "Exit codes: 0 success, 1 failure (reason on stderr), 2 bad usage.")
        << '\n';
}

} // namespace

int main(int argc, char* argv[])
{
    // A reader that closes the pipe early makes writes fail (reported, exit 1) instead of
    // killing the process halfway through a save.
    std::signal(SIGPIPE, SIG_IGN);
    // The application object is created before any translate call and before app.arguments() is
    // read, because both need it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pagelark-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAGELARK_VERSION));
    // Translations are looked up both in the installed translations folder and in the :/i18n
    // resource.
    InstallLayout::loadTranslations({ InstallLayout::translationsFolder(), QStringLiteral(":/i18n") });
    // Standard output carries results; diagnostic lines go to stderr.
    sendDiagnosticsToStandardError(true);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Options may come before the command ("--data-folder DIR books"); they are handed on to it.
    QStringList rest = app.arguments().mid(1);
    // The command name is taken out of rest; everything else goes to the command.
    const std::optional<QString> commandName = takeFirstPositional(rest);
    if (!commandName) {
        // --version and --help are handled here only when no command was given; after a command
        // they reach that command's own parser.
        if (rest.contains(QStringLiteral("--version"))) {
            out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
            return exitSuccess;
        }
        // A run with no command and no help flag is a usage error, so the usage goes to stderr
        // with exitUsage.
        const bool asked = rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"));
        printUsage(asked ? out : err);
        return asked ? exitSuccess : exitUsage;
    }
    const QString& name = *commandName;
    // Command names are matched exactly, including case, against the table.
    const auto command = std::find_if(
        std::begin(commands), std::end(commands), [&](const Command& c) { return name == QLatin1String(c.name); });
    if (command == std::end(commands)) {
        err << QCoreApplication::translate(
            "pagelark-cli", "Unknown command \"%1\". Run \"pagelark-cli --help\" for the list.")
                   .arg(name)
            << Qt::endl;
        return exitUsage;
    }
    CliContext context(name, QCoreApplication::translate("pagelark-cli", command->summary));
    // rest now holds every argument except the command name.
    int code = command->run(context, rest);
    // A save that failed, or output that never arrived (a full disk, a closed pipe), is a
    // failure, whatever the command thought of its work.
    if (!context.finishBackgroundWork() && code == exitSuccess)
        code = exitFailure;
    // finishOutput returns a description of output that could not be written, or an empty string
    // when everything was written.
    const QString unwritten = context.finishOutput();
    if (unwritten.isEmpty())
        return code;
    err << QCoreApplication::translate("pagelark-cli", "Failed to write the output: %1").arg(unwritten) << Qt::endl;
    // A write failure replaces only a success code; an existing failure or usage code is kept.
    return code == exitSuccess ? exitFailure : code;
}
