#include "cli/commands.h"
#include "cli/terminal_progress.h"

#include "metadata/bulk_metadata_lookup.h"
#include "metadata/metadata_cache_store.h"
#include "metadata/metadata_resolver.h"
#include "platform/interrupt_guard.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace pagelark::cli {

namespace {

constexpr int exitInterrupted = 130;

void printField(QTextStream& out, const char* label, const std::optional<QString>& value)
{
    if (value)
        out << QString::fromLatin1(label).leftJustified(11) << *value << '\n';
}

void printMetadata(QTextStream& out, const Book& book, const BookMetadata& m)
{
    out << book.title << '\n';
    if (!book.author.isEmpty())
        out << book.author << '\n';
    out << '\n';
    // As in the Book Info panel: nothing was found anywhere, whatever the record holds.
    if (m.sources.isEmpty())
        out << "No additional metadata found for this book.\n";
    printField(out, "ISBN:", m.isbn);
    printField(out, "Publisher:", m.publisher);
    printField(out, "Published:", m.publishedDate);
    printField(out, "Pages:", m.pageCount ? std::optional<QString>(QString::number(*m.pageCount)) : std::nullopt);
    printField(out, "Language:", m.language);
    if (!m.subjects.isEmpty())
        printField(out, "Subjects:", m.subjects.join(QStringLiteral(", ")));
    printField(out, "Cover:", m.coverURL);
    if (!m.sources.isEmpty())
        printField(out, "Sources:", m.sources.join(QStringLiteral(", ")));
    if (m.fetchDate)
        printField(out, "Fetched:", m.fetchDate->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (m.bookDescription) {
        QString description = *m.bookDescription;
        description.replace(u'\n', QStringLiteral("\n  "));
        out << "\nDescription:\n  " << description << '\n';
    }
}

int lookUpAll(CliContext& context, bool asJson)
{
    const std::optional<QList<Book>> books = context.loadLibrary(false);
    if (!books)
        return exitFailure;
    if (books->isEmpty()) {
        context.out() << "No books to look up.\n";
        return exitSuccess;
    }

    BulkMetadataLookup lookup;
    const bool showProgress = standardErrorIsTerminal();
    InterruptGuard guard;
    QEventLoop loop;
    QObject::connect(&lookup, &BulkMetadataLookup::completedChanged, &loop, [&] {
        if (showProgress)
            drawProgress(lookup.completed(), lookup.total());
    });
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

    lookup.start(*books);
    if (lookup.isRunning())
        loop.exec();
    if (showProgress)
        clearProgress();
    MetadataCacheStore::shared().waitUntilIdle();

    const bool cancelled = lookup.lastRunSummary().startsWith(QStringLiteral("Cancelled"));
    if (asJson) {
        const QJsonObject summary { { QStringLiteral("summary"), lookup.lastRunSummary() },
            { QStringLiteral("completed"), lookup.completed() }, { QStringLiteral("total"), lookup.total() },
            { QStringLiteral("cancelled"), cancelled } };
        context.out() << QJsonDocument(summary).toJson(QJsonDocument::Indented);
    } else {
        context.out() << lookup.lastRunSummary() << '\n';
    }
    return cancelled ? exitInterrupted : exitSuccess;
}

} // namespace

int runMetadataCommand(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption all(
        QStringLiteral("all"), QStringLiteral("Look up every book of the library, four at a time (Ctrl-C cancels)."));
    const QCommandLineOption refresh(
        QStringLiteral("refresh"), QStringLiteral("Ignore the cached record and look everything up again."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print the result as JSON."));
    parser.addOptions({ all, refresh, json });
    if (const auto exit = context.parse(parser, args, QStringLiteral("[ASSET_ID]")))
        return *exit;

    if (parser.isSet(all)) {
        if (!parser.positionalArguments().isEmpty() || parser.isSet(refresh))
            return context.usageError(QStringLiteral("metadata --all takes no asset ID and no --refresh."));
        return lookUpAll(context, parser.isSet(json));
    }
    if (parser.positionalArguments().size() != 1)
        return context.usageError(QStringLiteral("metadata needs exactly one asset ID, or --all."));
    const QString assetId = parser.positionalArguments().first();

    const std::optional<QList<Book>> books = context.loadLibrary(true);
    if (!books)
        return exitFailure;
    const auto book = std::find_if(books->begin(), books->end(), [&](const Book& b) { return b.assetId == assetId; });
    if (book == books->end())
        return context.fail(QStringLiteral("No book with annotations has the asset ID \"%1\".").arg(assetId));

    const BookMetadata metadata = resolveMetadata(*book, parser.isSet(refresh)).result();
    MetadataCacheStore::shared().waitUntilIdle();

    if (parser.isSet(json)) {
        const QJsonObject object { { QStringLiteral("assetId"), book->assetId },
            { QStringLiteral("title"), book->title }, { QStringLiteral("author"), book->author },
            { QStringLiteral("metadata"), toJson(metadata) } };
        context.out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }
    printMetadata(context.out(), *book, metadata);
    return exitSuccess;
}

} // namespace pagelark::cli
