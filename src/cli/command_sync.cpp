/*
 * Runs the sync subcommand. It reads exactly one folder argument and an optional --template file,
 * then builds a NotesBook for each library book from whatever the metadata cache holds for it, and
 * hands the list to NotesFolderSync. The progress callback also polls for an interrupt request and
 * turns it into the cancel flag that sync.run watches, so an interrupt is only noticed when
 * progress is reported. The summary goes to standard output, and per-book failures and any
 * interruption go to standard error after it.
 */
#include "cli/commands.h"
#include "cli/terminal_progress.h"

#include "metadata/metadata_cache_store.h"
#include "platform/interrupt_guard.h"
#include "platform/standard_output.h"
#include "sync/notes_folder_sync.h"

#include <QCoreApplication>
#include <QDir>

namespace pagelark::cli {

namespace {

// The exit status for a sync cut short by an interrupt, kept apart from exitSuccess and
// exitFailure so the two outcomes can be told apart.
constexpr int exitInterrupted = 130;

} // namespace

int runSyncCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption templateFile(QStringLiteral("template"),
        QCoreApplication::translate("pagelark-cli",
            "Write each book's notes with the ctemplate template in FILE instead of the default one "
            "(share/pagelark/templates/book.md.tpl)."),
        QStringLiteral("FILE"));
    parser.addOption(templateFile);
    context.acceptSource();
    // When parse returns a code, the command stops with that code; an empty result means the
    // arguments were accepted.
    if (const auto exit = context.parse(parser, args, QStringLiteral("DIR")))
        return *exit;
    if (parser.positionalArguments().size() != 1)
        return context.usageError(QCoreApplication::translate("pagelark-cli", "sync needs exactly one folder."));
    const QString folder = parser.positionalArguments().constFirst();

    std::optional<NotesTemplate> notesTemplate;
    if (parser.isSet(templateFile)) {
        auto loaded = NotesTemplate::fromFile(parser.value(templateFile));
        // fromFile yields either the template or a sentence describing the problem, and the
        // problem ends the command before the library is loaded.
        if (const QString* problem = std::get_if<QString>(&loaded))
            return context.fail(*problem);
        notesTemplate = std::move(std::get<NotesTemplate>(loaded));
    } else {
        notesTemplate = NotesTemplate::defaultTemplate();
    }

    // A failed load returns exitFailure directly, with no message written here.
    const std::optional<QList<Book>> books = context.loadLibrary(false);
    if (!books)
        return exitFailure;
    QList<NotesBook> notes;
    notes.reserve(books->size());
    MetadataCacheStore& cache = context.metadataCache();
    for (const Book& book : *books)
        notes.append(NotesBook::from(book, cache.cachedMetadata(book.assetId)));

    // The bar is drawn only when stderr is a terminal, so redirected error output gets no
    // carriage-return lines.
    const bool showProgress = standardErrorIsTerminal();
    InterruptGuard guard;
    // This flag is shared with sync.run by pointer and set from inside the progress callback.
    std::atomic_bool cancel = false;
    const NotesFolderSync sync(folder, std::move(*notesTemplate));
    const NotesSyncReport report = sync.run(
        notes,
        [&](int done, int total) {
            if (InterruptGuard::takeInterruptRequest())
                cancel = true;
            if (showProgress)
                drawProgress(done, total);
        },
        &cancel);
    // The bar is cleared before any text is written, so the summary does not land on the bar's
    // line.
    if (showProgress)
        clearProgress();

    // An error for the whole run ends the command through context.fail, while per-book failures
    // are listed below instead.
    if (!report.error.isEmpty())
        return context.fail(report.error);
    context.out() << QCoreApplication::translate("pagelark-cli", "Synced into %1: %2.")
                         .arg(QDir::toNativeSeparators(folder), report.summary())
                  << '\n';
    // Flushing stdout before writing to stderr keeps the summary ahead of the failure lines when
    // both streams share a terminal.
    context.out().flush();
    for (const NotesSyncFailure& failure : report.failures)
        context.err() << QCoreApplication::translate("pagelark-cli", "Could not sync \"%1\" (%2): %3.")
                             .arg(failure.title, failure.assetId, failure.reason)
                      << Qt::endl;
    // An interruption outranks per-book failures: the command exits with exitInterrupted even
    // after listing failures.
    if (report.cancelled) {
        context.err() << QCoreApplication::translate(
            "pagelark-cli", "Interrupted after %1 of %n books.", nullptr, report.total)
                             .arg(report.done)
                      << Qt::endl;
        return exitInterrupted;
    }
    // A single failed book makes the result exitFailure, even though the other books synced.
    return report.failures.isEmpty() ? exitSuccess : exitFailure;
}

} // namespace pagelark::cli
