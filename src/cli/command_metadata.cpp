/*
 * Runs the metadata subcommand, which looks up book metadata for one asset ID or, with --all, for
 * the whole library. One HttpClient and BookMetadataService serve the run. A single book goes
 * through resolveMetadata and is printed as text or JSON. --all drives a BulkMetadataLookup inside
 * a local QEventLoop, with progress on a terminal's standard error and a timer that polls for
 * interrupts. Both paths wait for the metadata cache to become idle before reporting. They end
 * with exitSuccess, a failure message, or exit 130 when cancelled.
 */
#include "cli/commands.h"
#include "cli/terminal_progress.h"

#include "metadata/bulk_metadata_lookup.h"
#include "metadata/metadata_cache_store.h"
#include "metadata/metadata_resolver.h"
#include "platform/http_client.h"
#include "platform/interrupt_guard.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace pagelark::cli {

namespace {

// 128 plus the SIGINT signal number (2), the usual shell exit status for a run ended by Ctrl-C.
constexpr int exitInterrupted = 130;

// Prints a line only when the value is present. The label is translated at run time and padded to
// 10 characters, so the values line up.
void printField(QTextStream& out, const char* label, const std::optional<QString>& value)
{
    if (value)
        out << QCoreApplication::translate("pagelark-cli", label).leftJustified(10) << ' ' << *value << '\n';
}

// Prints the title, the author when there is one, then every metadata field that is present. Each
// line of the description gets a two-space indent so it stays under its heading.
void printMetadata(QTextStream& out, const Book& book, const BookMetadata& m, bool lookupFailed)
{
    out << book.title << '\n';
    if (!book.author.isEmpty())
        out << book.author << '\n';
    out << '\n';
    // As in the Book Info panel: nothing was found anywhere, whatever the record holds. After a
    // failed lookup that would claim too much; the failure is reported instead.
    if (m.sources.isEmpty() && !lookupFailed)
        out << QCoreApplication::translate("pagelark-cli", "No additional metadata found for this book.") << '\n';
    printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "ISBN:"), m.isbn);
    printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Publisher:"), m.publisher);
    printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Published:"), m.publishedDate);
    // The page count is turned into text only when present; otherwise nullopt is passed and
    // printField skips the line.
    printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Pages:"),
        m.pageCount ? std::optional<QString>(QString::number(*m.pageCount)) : std::nullopt);
    printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Language:"), m.language);
    // An empty subject list prints no line, rather than a "Subjects:" line with nothing after it.
    if (!m.subjects.isEmpty())
        printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Subjects:"), m.subjects.join(QStringLiteral(", ")));
    printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Cover:"), m.coverURL);
    if (!m.sources.isEmpty())
        printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Sources:"), m.sources.join(QStringLiteral(", ")));
    if (m.fetchDate)
        printField(out, QT_TRANSLATE_NOOP("pagelark-cli", "Fetched:"),
            m.fetchDate->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (m.bookDescription) {
        QString description = *m.bookDescription;
        description.replace(u'\n', QStringLiteral("\n  "));
        out << '\n' << QCoreApplication::translate("pagelark-cli", "Description:") << "\n  " << description << '\n';
    }
}

// Looks up every book of the library, loaded without orphaned annotations. It returns exit 130
// when cancelled, a failure when some lookups failed, and success otherwise.
int lookUpAll(CliContext& context, const BookMetadataService& service, CacheUse cacheUse, bool asJson)
{
    const std::optional<QList<Book>> books = context.loadLibrary(false);
    if (!books)
        return exitFailure;
    // An empty library counts as success, with a message and no lookup started.
    if (books->isEmpty()) {
        context.out() << QCoreApplication::translate("pagelark-cli", "No books to look up.") << '\n';
        return exitSuccess;
    }

    BulkMetadataLookup lookup(context.metadataCache(), service);
    // The progress line is drawn only when standard error is a terminal, so redirected output gets
    // no progress text.
    const bool showProgress = standardErrorIsTerminal();
    // The guard stays alive for the whole loop. The timer asks it every 50 ms whether an interrupt
    // was requested and, if so, cancels the lookup, which then stops running and quits the loop.
    InterruptGuard guard;
    QEventLoop loop;
    QObject::connect(&lookup, &BulkMetadataLookup::completedChanged, &loop, [&] {
        if (showProgress)
            drawProgress(lookup.completed(), lookup.total());
    });
    // The loop ends as soon as the lookup reports that it is no longer running.
    QObject::connect(&lookup, &BulkMetadataLookup::isRunningChanged, &loop, [&] {
        if (!lookup.isRunning())
            loop.quit();
    });
    QTimer interruptPoll;
    QObject::connect(&interruptPoll, &QTimer::timeout, &loop, [&] {
        if (InterruptGuard::takeInterruptRequest())
            lookup.cancel();
    });
    interruptPoll.start(50);

    // A run that ends inside start has already sent its isRunningChanged signal, so exec would
    // never be told to quit. The check skips the loop in that case.
    lookup.start(*books, cacheUse);
    if (lookup.isRunning())
        loop.exec();
    if (showProgress)
        clearProgress();
    // The cache is waited on before any output, so all of its pending work is finished when the
    // command reports and returns.
    context.metadataCache().waitUntilIdle();

    const bool cancelled = lookup.lastRunCancelled();
    if (asJson) {
        // The JSON summary always holds the counts and the cancelled flag; failureReason is added
        // only when at least one lookup failed.
        QJsonObject summary { { QStringLiteral("summary"), lookup.lastRunSummary() },
            { QStringLiteral("completed"), lookup.completed() }, { QStringLiteral("total"), lookup.total() },
            { QStringLiteral("failed"), lookup.failed() }, { QStringLiteral("cancelled"), cancelled } };
        if (lookup.failed() > 0)
            summary.insert(QStringLiteral("failureReason"), lookup.failureReason());
        context.out() << QJsonDocument(summary).toJson(QJsonDocument::Indented);
    } else {
        context.out() << lookup.lastRunSummary() << '\n';
    }
    // Cancellation takes precedence: it returns 130 without the failure message, even when some
    // lookups also failed.
    if (cancelled)
        return exitInterrupted;
    if (lookup.failed() > 0) {
        return context.fail(QCoreApplication::translate("pagelark-cli",
            "%1 of the books could not be looked up online and will be asked for "
            "again next time: %2")
                                .arg(lookup.failed())
                                .arg(lookup.failureReason()));
    }
    return exitSuccess;
}

} // namespace

int runMetadataCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption all(QStringLiteral("all"),
        QCoreApplication::translate(
            "pagelark-cli", "Look up every book of the library, four at a time (Ctrl-C cancels)."));
    const QCommandLineOption refresh(QStringLiteral("refresh"),
        QCoreApplication::translate("pagelark-cli", "Ignore the cached record and look everything up again."));
    const QCommandLineOption retryMissing(QStringLiteral("retry-missing"),
        QCoreApplication::translate(
            "pagelark-cli", "With --all: also look up again the books for which nothing was found before."));
    const QCommandLineOption json(
        QStringLiteral("json"), QCoreApplication::translate("pagelark-cli", "Print the result as JSON."));
    parser.addOptions({ all, refresh, retryMissing, json });
    if (const auto exit = context.parse(parser, args, QStringLiteral("[ASSET_ID]")))
        return *exit;

    // The one client of this run; every lookup shares its connections.
    HttpClient client;
    const BookMetadataService service(client);
    if (parser.isSet(all)) {
        // --all combined with an asset ID or with --refresh is a usage error; it can take
        // --retry-missing instead.
        if (!parser.positionalArguments().isEmpty() || parser.isSet(refresh))
            return context.usageError(
                QCoreApplication::translate("pagelark-cli", "metadata --all takes no asset ID and no --refresh."));
        // --retry-missing maps to CacheUse::retryEmpty; otherwise the cache answers whatever it
        // already holds.
        return lookUpAll(
            context, service, parser.isSet(retryMissing) ? CacheUse::retryEmpty : CacheUse::answer, parser.isSet(json));
    }
    // --retry-missing without --all is a usage error.
    if (parser.isSet(retryMissing))
        return context.usageError(QCoreApplication::translate("pagelark-cli", "--retry-missing goes with --all."));
    if (parser.positionalArguments().size() != 1)
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "metadata needs exactly one asset ID, or --all."));
    const QString assetId = parser.positionalArguments().first();

    // A single lookup passes true to loadLibrary, while lookUpAll passes false.
    const std::optional<QList<Book>> books = context.loadLibrary(true);
    if (!books)
        return exitFailure;
    const auto book = std::find_if(books->begin(), books->end(), [&](const Book& b) { return b.assetId == assetId; });
    if (book == books->end())
        return context.fail(
            QCoreApplication::translate("pagelark-cli", "No book with annotations has the asset ID \"%1\".")
                .arg(assetId));

    // --refresh maps to CacheUse::refresh, which ignores the cached record; otherwise the cache is
    // used to answer.
    const MetadataResolution resolution = resolveMetadata(
        *book, parser.isSet(refresh) ? CacheUse::refresh : CacheUse::answer, context.metadataCache(), service)
                                              .result();
    context.metadataCache().waitUntilIdle();

    if (parser.isSet(json)) {
        QJsonObject object { { QStringLiteral("assetId"), book->assetId }, { QStringLiteral("title"), book->title },
            { QStringLiteral("author"), book->author }, { QStringLiteral("metadata"), toJson(resolution.metadata) } };
        // failureReason appears in the JSON only when the lookup failed.
        if (resolution.failed())
            object.insert(QStringLiteral("failureReason"), resolution.failure);
        context.out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
    } else {
        printMetadata(context.out(), *book, resolution.metadata, resolution.failed());
    }
    // The record is printed even after a failed lookup, and then the run fails with the reason.
    if (resolution.failed()) {
        return context.fail(
            QCoreApplication::translate("pagelark-cli", "The online lookup failed, so nothing new was cached: %1")
                .arg(resolution.failure));
    }
    return exitSuccess;
}

} // namespace pagelark::cli
