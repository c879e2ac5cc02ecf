/*
 * Runs "pagelark-cli backup" and its four actions. runBackupCommand takes the first positional
 * argument as the action and hands the remaining arguments to that action, which parses them with
 * its own QCommandLineParser through context.parse. status reports on the backup store once its
 * start-up decode has finished, as text or JSON. merge loads the live library, which feeds the
 * backup and awaits the save. save-copy copies the file on disk without creating the store. import
 * merges another saved backup file into the store. Each action returns one of the shared exit
 * codes.
 */
#include "backup/backup_store.h"
#include "cli/commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace pagelark::cli {

namespace {

// A count in words ("%n books"), translated with its plural forms.
QString counted(const char* text, qsizetype n)
{
    // The count is passed as the plural number and replaces %n: counted("%n books", 3) reads "3
    // books" when no translation is loaded; qsizetype is narrowed to int for the call.
    return QCoreApplication::translate("pagelark-cli", text, nullptr, int(n));
}

QString dateText(const QDateTime& date)
{
    // A valid date is shown in UTC as ISO 8601; an invalid one, meaning no backup yet, reads
    // "never".
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QCoreApplication::translate("pagelark-cli", "never");
}

int status(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption json(
        QStringLiteral("json"), QCoreApplication::translate("pagelark-cli", "Print the status as JSON."));
    parser.addOption(json);
    // An exit code here means help was shown or the arguments were bad; the command stops with it.
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QCoreApplication::translate("pagelark-cli", "backup status takes no arguments."));

    BackupStore& store = context.backup();
    store.waitUntilIdle(); // the file is decoded on the store's queue
    if (parser.isSet(json)) {
        // The date and problem keys are null rather than left out, so every key is present in the
        // JSON.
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
    // Labels in a column, their values lined up after it.
    const auto label
        = [](const char* text) { return QCoreApplication::translate("pagelark-cli", text).leftJustified(13) + u' '; };
    // QT_TRANSLATE_NOOP only marks the text for extraction; `label` translates it when printing.
    context.out() << label(QT_TRANSLATE_NOOP("pagelark-cli", "Backup file:"))
                  << QDir::toNativeSeparators(store.backupFileURL()) << '\n';
    // Printed only when the file could not be read.
    if (!store.unreadableFileProblem().isEmpty())
        context.out() << label(QT_TRANSLATE_NOOP("pagelark-cli", "Unreadable:")) << store.unreadableFileProblem() << ' '
                      << QCoreApplication::translate(
                             "pagelark-cli", "The next backup keeps this file aside and starts a new one.")
                      << '\n';
    context.out() << label(QT_TRANSLATE_NOOP("pagelark-cli", "Books:")) << store.bookCount() << '\n'
                  << label(QT_TRANSLATE_NOOP("pagelark-cli", "Annotations:")) << store.annotationCount() << '\n'
                  << label(QT_TRANSLATE_NOOP("pagelark-cli", "Last backup:")) << dateText(store.lastBackupDate())
                  << '\n';
    return exitSuccess;
}

int merge(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption includeOrphans(QStringLiteral("include-orphans"),
        QCoreApplication::translate("pagelark-cli", "Also merge annotations whose book is missing from the library."));
    parser.addOption(includeOrphans);
    // merge never calls acceptSource, so --source is an unknown option here and the load is always
    // live.
    if (const auto exit = context.parse(parser, args))
        return *exit;
    if (!parser.positionalArguments().isEmpty())
        return context.usageError(QCoreApplication::translate("pagelark-cli", "backup merge takes no arguments."));
    // Under --no-backup, loadLibrary would not merge into the backup, so this action would do
    // nothing.
    if (!context.feedsBackup())
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "backup merge cannot be combined with --no-backup."));

    // A live load feeds the backup and waits for its save.
    const std::optional<QList<Book>> books = context.loadLibrary(parser.isSet(includeOrphans));
    if (!books)
        return exitFailure;
    const BackupStore& store = context.backup();
    // loadLibrary already waited for the save, so this error is final.
    if (!store.lastSaveError().isEmpty())
        return exitFailure; // "Failed to save backup: …" is already on stderr
    // Summed over the loaded books, which include missing-book annotations only with
    // --include-orphans.
    qsizetype annotations = 0;
    for (const Book& book : *books)
        annotations += book.annotations.size();
    // Always the plural in English, as this line has always read.
    const auto manyBooks = [](qsizetype n) { return counted(QT_TRANSLATE_NOOP("pagelark-cli", "%n books"), n); };
    const auto manyAnnotations
        = [](qsizetype n) { return counted(QT_TRANSLATE_NOOP("pagelark-cli", "%n annotations"), n); };
    // The first line counts what was loaded in this run; the second line counts the whole backup
    // after the merge.
    context.out() << QCoreApplication::translate("pagelark-cli", "Merged %1 with %2 into %3.")
                         .arg(manyBooks(books->size()), manyAnnotations(annotations),
                             QDir::toNativeSeparators(store.backupFileURL()))
                  << '\n'
                  << QCoreApplication::translate("pagelark-cli", "The backup now holds %1 and %2.")
                         .arg(manyBooks(store.bookCount()), manyAnnotations(store.annotationCount()))
                  << '\n';
    return exitSuccess;
}

int saveCopy(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    if (const auto exit = context.parse(parser, args, QStringLiteral("PATH")))
        return *exit;
    // Exactly one positional argument: none or two or more is exit 2.
    if (parser.positionalArguments().size() != 1)
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "backup save-copy needs the path of the copy."));
    const QString destination = parser.positionalArguments().constFirst();
    // The file on disk is copied as it is: no store is needed, nor its start-up decoding.
    if (!BackupStore::saveCopy(BackupStore::defaultFilePath(), destination))
        return exitFailure; // "Failed to export backup: …" is already on stderr
    context.out() << QCoreApplication::translate("pagelark-cli", "Saved a copy of the backup to %1.")
                         .arg(QDir::toNativeSeparators(destination))
                  << '\n';
    return exitSuccess;
}

int importBackup(CliContext& context, const QStringList& args)
{
    QCommandLineParser parser;
    if (const auto exit = context.parse(parser, args, QStringLiteral("FILE")))
        return *exit;
    if (parser.positionalArguments().size() != 1)
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "backup import needs the path of a saved backup file."));
    if (!context.feedsBackup())
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "backup import cannot be combined with --no-backup."));
    const QString source = parser.positionalArguments().constFirst();
    BackupStore& store = context.backup();
    // On failure the error's text is reported; on success the value holds the counts of newly
    // added books and annotations.
    const auto imported = store.importFile(source);
    if (!imported)
        return context.fail(
            QCoreApplication::translate("pagelark-cli", "Failed to import backup: %1").arg(imported.error()));
    // The store's queue is drained before its totals are read for the second line.
    store.waitUntilIdle();
    context.out() << QCoreApplication::translate("pagelark-cli", "Merged %1 into %2: %3 and %4.")
                         .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(store.backupFileURL()),
                             counted(QT_TRANSLATE_NOOP("pagelark-cli", "%n new books"), imported.value().books),
                             counted(
                                 QT_TRANSLATE_NOOP("pagelark-cli", "%n new annotations"), imported.value().annotations))
                  << '\n'
                  << QCoreApplication::translate("pagelark-cli", "The backup now holds %1 and %2.")
                         .arg(counted(QT_TRANSLATE_NOOP("pagelark-cli", "%n books"), store.bookCount()),
                             counted(QT_TRANSLATE_NOOP("pagelark-cli", "%n annotations"), store.annotationCount()))
                  << '\n';
    return exitSuccess;
}

} // namespace

int runBackupCommand(CliContext& context, const QStringList& args)
{
    // A copy is taken because takeFirstPositional removes the action from the list it is given.
    QStringList rest = args;
    const std::optional<QString> action = takeFirstPositional(rest);
    if (!action) {
        // Checked on the original arguments only when no action was found: "backup --help" prints
        // this list, while "backup status --help" reaches the status parser's own help.
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            context.out() << QCoreApplication::translate(
                "pagelark-cli", "Usage: pagelark-cli backup status|merge|save-copy PATH|import FILE [options]")
                          << "\n\n"
                          << "  status     "
                          << QCoreApplication::translate(
                                 "pagelark-cli", "The backup file, its book and annotation counts and the last backup.")
                          << '\n'
                          << "  merge      "
                          << QCoreApplication::translate(
                                 "pagelark-cli", "Load the library from Apple Books and merge it into the backup.")
                          << '\n'
                          << "  save-copy  "
                          << QCoreApplication::translate("pagelark-cli", "Copy the backup file to PATH.") << '\n'
                          << "  import     "
                          << QCoreApplication::translate(
                                 "pagelark-cli", "Merge a saved backup FILE into the backup; nothing is removed.")
                          << '\n';
            return exitSuccess;
        }
        return context.usageError(
            QCoreApplication::translate("pagelark-cli", "backup needs an action: status, merge, save-copy or import."));
    }
    if (*action == QLatin1String("status"))
        return status(context, rest);
    if (*action == QLatin1String("merge"))
        return merge(context, rest);
    if (*action == QLatin1String("save-copy"))
        return saveCopy(context, rest);
    if (*action == QLatin1String("import"))
        return importBackup(context, rest);
    // Any other word is a usage error (exit 2).
    return context.usageError(
        QCoreApplication::translate("pagelark-cli", "Unknown backup action \"%1\".").arg(*action));
}

} // namespace pagelark::cli
