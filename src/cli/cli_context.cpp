/*
 * Holds what every command shares: the output streams, option parsing, and a chain of lazily built
 * objects in which the reader needs the data-folder access and that needs the user defaults. A
 * command calls acceptSource() if it takes --source, then parse(), which adds the shared options,
 * answers --help and records the source, whether the backup is fed and any --data-folder. It then
 * calls loadLibrary() and reports through fail() or usageError(), whose return values are its exit
 * codes. The destructor waits for the shared stores' background threads and flushes both streams,
 * so a command may return at any point.
 */
#include "cli/cli_context.h"

#include "backup/backup_store.h"
#include "metadata/metadata_cache_store.h"

#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace pagelark::cli {

CliContext::CliContext(QString commandName, QString commandSummary)
    : m_commandName(std::move(commandName))
    , m_commandSummary(std::move(commandSummary))
    , m_out(stdout)
    , m_err(stderr)
{ }

CliContext::~CliContext()
{
    // Runs even when a command returned early, so no store thread is still decoding or saving when
    // exit handlers run; the result is ignored here.
    finishBackgroundWork();
    m_out.flush();
    m_err.flush();
}

bool CliContext::finishBackgroundWork()
{
    // The stores decode and save on their own threads; exit handlers must not run under them.
    bool saved = true;
    // Only stores a command already touched are waited on, so none is created just to be waited
    // for.
    if (BackupStore* backup = BackupStore::sharedIfCreated()) {
        backup->waitUntilIdle();
        // Both stores are waited for even after the first reports an error; `saved` only stays
        // false once any save failed.
        saved = saved && backup->lastSaveError().isEmpty();
    }
    if (MetadataCacheStore* cache = MetadataCacheStore::sharedIfCreated()) {
        cache->waitUntilIdle();
        saved = saved && cache->lastSaveError().isEmpty();
    }
    return saved;
}

QString CliContext::finishOutput()
{
    // The QTextStream is flushed into stdout's C buffer first; fflush then pushes that buffer out,
    // so a failed write is seen by the stream status or by ferror, for example on a closed pipe.
    m_out.flush();
    auto* device = qobject_cast<QFileDevice*>(m_out.device());
    if (m_out.status() == QTextStream::Ok && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return {};
    // A file-device error gives Qt's message; otherwise the text comes from errno as the failing
    // stdio call left it.
    if (device && device->error() != QFileDevice::NoError)
        return device->errorString();
    return qt_error_string(errno);
}

UserDefaults& CliContext::defaults()
{
    if (!m_defaults) {
        // Built once per run; an unreadable preferences file is reported once on stderr and the
        // run carries on with the defaults.
        m_defaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
        const QString problem = m_defaults->unreadableProblem();
        if (!problem.isEmpty())
            m_err << QCoreApplication::translate(
                "pagelark-cli", "The preferences file %1 cannot be read, so the defaults are used: %2")
                         .arg(QDir::toNativeSeparators(m_defaults->filePath()), problem)
                  << Qt::endl;
    }
    return *m_defaults;
}

DataFolderAccess& CliContext::dataFolderAccess()
{
    if (!m_access)
        m_access = std::make_unique<DataFolderAccess>(defaults());
    return *m_access;
}

AppleBooksReader& CliContext::reader()
{
    if (!m_reader)
        m_reader = std::make_unique<AppleBooksReader>(dataFolderAccess());
    return *m_reader;
}

std::optional<int> CliContext::parse(
    QCommandLineParser& parser, const QStringList& args, const QString& positionalSyntax)
{
    m_parser = &parser;
    parser.setApplicationDescription(m_commandSummary);
    const QCommandLineOption dataFolder(QStringLiteral("data-folder"),
        QCoreApplication::translate("pagelark-cli",
            "Read Apple Books' databases below DIR (a copied Documents folder) instead of the granted "
            "folder."),
        QStringLiteral("DIR"));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
        QCoreApplication::translate("pagelark-cli", "Show this help."));
    const QCommandLineOption noBackup(QStringLiteral("no-backup"),
        QCoreApplication::translate(
            "pagelark-cli", "Do not merge what is loaded from Apple Books into Pagelark's backup."));
    const QCommandLineOption source(QStringLiteral("source"),
        QCoreApplication::translate(
            "pagelark-cli", "Where to read the library: live (Apple Books, the default) or backup."),
        QStringLiteral("SOURCE"), QStringLiteral("live"));
    parser.addOption(dataFolder);
    parser.addOption(noBackup);
    if (m_acceptsSource)
        parser.addOption(source);
    parser.addOption(help);
    if (!positionalSyntax.isEmpty())
        parser.addPositionalArgument(positionalSyntax, QString(), positionalSyntax);

    QStringList withProgram = args;
    // QCommandLineParser::parse skips the first element as the program name, so a placeholder
    // stands in front: ["--json"] becomes ["pagelark-cli books", "--json"].
    withProgram.prepend(QStringLiteral("pagelark-cli ") + m_commandName);
    if (!parser.parse(withProgram)) {
        const QString error = parser.errorText();
        // A period is added only when Qt's message lacks one, so every usage message ends in
        // exactly one.
        return usageError(error.endsWith(u'.') ? error : error + u'.');
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Qt's usage line names the program as it was started, in Qt's words for "Usage:" (which
        // follow the language); name the command instead.
        const QString program = QCoreApplication::arguments().constFirst();
        // Only a match on the first line, the usage line, is replaced. Example: "Usage:
        // /usr/bin/pagelark-cli [options]" becomes "Usage: pagelark-cli backup [options]". Text
        // with no newline makes indexOf return -1, so nothing is replaced.
        if (const qsizetype at = text.indexOf(program); at >= 0 && at < text.indexOf(u'\n'))
            text.replace(at, program.size(), QStringLiteral("pagelark-cli ") + m_commandName);
        m_out << text;
        return exitSuccess;
    }
    m_feedsBackup = !parser.isSet(noBackup);
    if (m_acceptsSource) {
        const QString value = parser.value(source);
        // The option's default value is "live", so an unset --source yields the live source.
        const std::optional<AnnotationDataSource> named = optionNamed<AnnotationDataSource>(value);
        if (!named)
            return usageError(
                QCoreApplication::translate("pagelark-cli", "--source must be live or backup, not \"%1\".").arg(value));
        m_source = *named;
    }
    if (parser.isSet(dataFolder)) {
        const QString folder = parser.value(dataFolder);
        // A missing folder is a failure (exit 1), not a usage error, and is checked before
        // anything is built from it.
        if (!QFileInfo(folder).isDir())
            return fail(
                QCoreApplication::translate("pagelark-cli", "The data folder \"%1\" does not exist.").arg(folder));
        dataFolderAccess().setFolderForThisRun(folder);
    }
    return std::nullopt;
}

std::optional<QString> takeFirstPositional(QStringList& args)
{
    // The values of the two shared options are skipped. Example: ["--data-folder", "/x", "status",
    // "--json"] returns "status" and leaves ["--data-folder", "/x", "--json"]. The form
    // "--data-folder=/x" is a single argument starting with '-', so it is skipped as an option.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& argument = args[i];
        if (argument == QLatin1String("--data-folder") || argument == QLatin1String("--source")) {
            ++i; // its value
        } else if (!argument.startsWith(u'-')) {
            return args.takeAt(i);
        }
    }
    return std::nullopt;
}

int CliContext::fail(const QString& sentence)
{
    // Standard output is flushed before stderr is written, so on a shared terminal the message
    // follows what was already printed.
    m_out.flush();
    m_err << sentence << Qt::endl;
    return exitFailure;
}

int CliContext::usageError(const QString& sentence)
{
    m_out.flush();
    m_err << sentence << Qt::endl;
    m_err << QCoreApplication::translate("pagelark-cli", "Run \"pagelark-cli %1 --help\" for its options.")
                 .arg(m_commandName)
          << Qt::endl;
    return exitUsage;
}

std::optional<QList<Book>> CliContext::loadLibrary(bool includeOrphans)
{
    // The backup store is used when reading from it or feeding it; with --source backup it is used
    // even under --no-backup.
    BackupStore* backupStore = m_source == AnnotationDataSource::Backup || m_feedsBackup ? &backup() : nullptr;
    LibraryLoad load = pagelark::loadLibrary(reader(), backupStore, m_source, includeOrphans);
    // No books means the load failed: its message goes to stderr and the caller turns the nullopt
    // into exit 1.
    if (!load.books) {
        fail(load.errorMessage);
        return std::nullopt;
    }
    if (m_source == AnnotationDataSource::Backup) {
        // Waiting first makes unreadableFileProblem reflect the finished decode.
        backup().waitUntilIdle(); // its status, unreadableFileProblem included
        if (const QString problem = backup().unreadableFileProblem(); !problem.isEmpty())
            m_err << QCoreApplication::translate("pagelark-cli", "The backup file %1 cannot be read: %2")
                         .arg(QDir::toNativeSeparators(backup().backupFileURL()), problem)
                  << Qt::endl;
    }
    // Books together with a message is only a warning on stderr.
    if (!load.errorMessage.isEmpty())
        m_err << load.errorMessage << Qt::endl; // an empty backup: an empty library, not a failure
    // A failed save prints its own "Failed to save backup: …" line; the command still shows the
    // library, then exits 1.
    if (backupStore)
        backupStore->waitUntilIdle();
    return std::move(load.books);
}

BackupStore& CliContext::backup()
{
    // A process-wide store, not owned by the context; the destructor's wait covers it.
    return BackupStore::shared();
}

MetadataCacheStore& CliContext::metadataCache()
{
    return MetadataCacheStore::shared();
}

} // namespace pagelark::cli
