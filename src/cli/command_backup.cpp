#include "backup/backup_store.h"
#include "cli/commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace pagelark::cli {

namespace {

QString dateText(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QStringLiteral("never");
}

int status(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print the status as JSON."));
    parser.addOption(json);
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QStringLiteral("backup status takes no arguments."));

    BackupStore& store = context.backup();
    store.waitUntilIdle(); // the file is decoded on the store's queue
    if (parser.isSet(json)) {
        const QJsonObject object {
            { QStringLiteral("file"), store.backupFileURL() },
            { QStringLiteral("bookCount"), store.bookCount() },
            { QStringLiteral("annotationCount"), store.annotationCount() },
            { QStringLiteral("lastBackupDate"),
                store.lastBackupDate().isValid() ? QJsonValue(store.lastBackupDate().toUTC().toString(Qt::ISODate))
                                                 : QJsonValue() },
            { QStringLiteral("unreadable"),
                store.unreadableFileProblem().isEmpty() ? QJsonValue() : QJsonValue(store.unreadableFileProblem()) },
        };
        context.out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return exitSuccess;
    }
    context.out() << "Backup file:  " << QDir::toNativeSeparators(store.backupFileURL()) << '\n';
    if (!store.unreadableFileProblem().isEmpty())
        context.out() << "Unreadable:   " << store.unreadableFileProblem()
                      << " The next backup keeps this file aside and starts a new one.\n";
    context.out() << "Books:        " << store.bookCount() << '\n'
                  << "Annotations:  " << store.annotationCount() << '\n'
                  << "Last backup:  " << dateText(store.lastBackupDate()) << '\n';
    return exitSuccess;
}

int merge(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption includeOrphans(QStringLiteral("include-orphans"),
        QStringLiteral("Also merge annotations whose book is missing from the library."));
    parser.addOption(includeOrphans);
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QStringLiteral("backup merge takes no arguments."));
    if (!context.feedsBackup())
        return context.usageError(QStringLiteral("backup merge cannot be combined with --no-backup."));

    // A live load feeds the backup and waits for its save.
    const std::optional<QList<Book>> books = context.loadLibrary(parser.isSet(includeOrphans));
    if (!books)
        return exitFailure;
    const BackupStore& store = context.backup();
    if (!store.lastSaveError().isEmpty())
        return exitFailure; // "Failed to save backup: …" is already on stderr
    qsizetype annotations = 0;
    for (const Book& book : *books)
        annotations += book.annotations.size();
    context.out() << "Merged " << books->size() << " books with " << annotations << " annotations into "
                  << QDir::toNativeSeparators(store.backupFileURL()) << ".\n"
                  << "The backup now holds " << store.bookCount() << " books and " << store.annotationCount()
                  << " annotations.\n";
    return exitSuccess;
}

int saveCopy(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    if (const auto exit = context.parse(parser, args, QStringLiteral("PATH")))
        return *exit;
    if (parser.positionalArguments().size() != 1)
        return context.usageError(QStringLiteral("backup save-copy needs the path of the copy."));
    const QString destination = parser.positionalArguments().constFirst();
    // The file on disk is copied as it is: no store is needed, nor its start-up decoding.
    if (!BackupStore::saveCopy(BackupStore::defaultFilePath(), destination))
        return exitFailure; // "Failed to export backup: …" is already on stderr
    context.out() << "Saved a copy of the backup to " << QDir::toNativeSeparators(destination) << ".\n";
    return exitSuccess;
}

int importBackup(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    if (const auto exit = context.parse(parser, args, QStringLiteral("FILE")))
        return *exit;
    if (parser.positionalArguments().size() != 1)
        return context.usageError(QStringLiteral("backup import needs the path of a saved backup file."));
    if (!context.feedsBackup())
        return context.usageError(QStringLiteral("backup import cannot be combined with --no-backup."));
    const QString source = parser.positionalArguments().constFirst();
    BackupStore& store = context.backup();
    const auto imported = store.importFile(source);
    if (!imported)
        return context.fail(QStringLiteral("Failed to import backup: ") + imported.error());
    store.waitUntilIdle();
    context.out() << "Merged " << QDir::toNativeSeparators(source) << " into "
                  << QDir::toNativeSeparators(store.backupFileURL()) << ": " << imported.value().books
                  << " new books and " << imported.value().annotations << " new annotations.\n"
                  << "The backup now holds " << store.bookCount() << " books and " << store.annotationCount()
                  << " annotations.\n";
    return exitSuccess;
}

} // namespace

int runBackupCommand(CliContext& context, const QStringList& args)
{
    QStringList rest = args;
    const std::optional<QString> action = takeFirstPositional(rest);
    if (!action) {
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            context.out() << "Usage: pagelark-cli backup status|merge|save-copy PATH|import FILE [options]\n\n"
                             "  status     The backup file, its book and annotation counts and the last backup.\n"
                             "  merge      Load the library from Apple Books and merge it into the backup.\n"
                             "  save-copy  Copy the backup file to PATH.\n"
                             "  import     Merge a saved backup FILE into the backup; nothing is removed.\n";
            return exitSuccess;
        }
        return context.usageError(QStringLiteral("backup needs an action: status, merge, save-copy or import."));
    }
    if (*action == QLatin1String("status"))
        return status(context, rest);
    if (*action == QLatin1String("merge"))
        return merge(context, rest);
    if (*action == QLatin1String("save-copy"))
        return saveCopy(context, rest);
    if (*action == QLatin1String("import"))
        return importBackup(context, rest);
    return context.usageError(QStringLiteral("Unknown backup action \"%1\".").arg(*action));
}

} // namespace pagelark::cli
