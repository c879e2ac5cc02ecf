#include "cli/cli_context.h"

#include "backup/backup_store.h"

#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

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
    m_out.flush();
    m_err.flush();
}

UserDefaults& CliContext::defaults()
{
    if (!m_defaults)
        m_defaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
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
        QStringLiteral("Read Apple Books' databases below DIR (a copied Documents folder) instead of the granted "
                       "folder."),
        QStringLiteral("DIR"));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help."));
    const QCommandLineOption noBackup(QStringLiteral("no-backup"),
        QStringLiteral("Do not merge what is loaded from Apple Books into Pagelark's backup."));
    const QCommandLineOption source(QStringLiteral("source"),
        QStringLiteral("Where to read the library: live (Apple Books, the default) or backup."),
        QStringLiteral("SOURCE"), QStringLiteral("live"));
    parser.addOption(dataFolder);
    parser.addOption(noBackup);
    if (m_acceptsSource)
        parser.addOption(source);
    parser.addOption(help);
    if (!positionalSyntax.isEmpty())
        parser.addPositionalArgument(positionalSyntax, QString(), positionalSyntax);

    QStringList withProgram = args;
    withProgram.prepend(QStringLiteral("pagelark-cli ") + m_commandName);
    if (!parser.parse(withProgram)) {
        const QString error = parser.errorText();
        return usageError(error.endsWith(u'.') ? error : error + u'.');
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(
            QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: pagelark-cli ") + m_commandName);
        m_out << text;
        return exitSuccess;
    }
    m_feedsBackup = !parser.isSet(noBackup);
    if (m_acceptsSource) {
        const QString value = parser.value(source);
        if (value != QLatin1String("live") && value != QLatin1String("backup"))
            return usageError(QStringLiteral("--source must be live or backup, not \"%1\".").arg(value));
        m_source = value == QLatin1String("backup") ? AnnotationDataSource::backup : AnnotationDataSource::live;
    }
    if (parser.isSet(dataFolder)) {
        const QString folder = parser.value(dataFolder);
        if (!QFileInfo(folder).isDir())
            return fail(QStringLiteral("The data folder \"%1\" does not exist.").arg(folder));
        dataFolderAccess().setFolderForThisRun(folder);
    }
    return std::nullopt;
}

std::optional<QString> takeFirstPositional(QStringList& args)
{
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
    m_out.flush();
    m_err << sentence << Qt::endl;
    return exitFailure;
}

int CliContext::usageError(const QString& sentence)
{
    m_out.flush();
    m_err << sentence << Qt::endl;
    m_err << "Run \"pagelark-cli " << m_commandName << " --help\" for its options." << Qt::endl;
    return exitUsage;
}

std::optional<QList<Book>> CliContext::loadLibrary(bool includeOrphans)
{
    if (m_source == AnnotationDataSource::backup) {
        QList<Book> books = libraryFromBackup(backup().loadBooks());
        if (books.isEmpty())
            m_err << AppleBooksDatabase::emptyBackupMessage << Qt::endl;
        return books;
    }
    auto result = reader().loadLiveLibrary(includeOrphans);
    if (!result) {
        fail(description(result.error()));
        return std::nullopt;
    }
    if (m_feedsBackup) {
        // As in the app: every successful live load feeds the backup. A failed save prints its
        // own "Failed to save backup: …" line and does not fail the command.
        backup().merge(result.value());
        backup().waitUntilIdle();
    }
    return std::move(result).value();
}

BackupStore& CliContext::backup()
{
    return BackupStore::shared();
}

} // namespace pagelark::cli
