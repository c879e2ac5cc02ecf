#pragma once

#include "library/apple_books_reader.h"
#include "library/data_folder_access.h"
#include "platform/user_defaults.h"
#include "store/library_loader.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

namespace pagelark {
class BackupStore;
class MetadataCacheStore;
} // namespace pagelark

namespace pagelark::cli {

// Exit codes of every command.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1; // a reported failure: one sentence on stderr
inline constexpr int exitUsage = 2;

// Removes and returns the first argument that is neither an option nor the value of one of the
// options every command shares (--data-folder DIR, --source SOURCE): the command's name, or a
// command's action. Options may stand before it as well as after it.
std::optional<QString> takeFirstPositional(QStringList& args);

// What a command needs: the user defaults, the data folder (honouring --data-folder), the reader,
// the output streams, and the option parsing every command shares. Shared stores are created on
// first use so a command that does not need one never reads its file.
class CliContext {
public:
    CliContext(QString commandName, QString commandSummary);
    ~CliContext();

    const QString& commandName() const { return m_commandName; }

    UserDefaults& defaults();
    DataFolderAccess& dataFolderAccess();
    AppleBooksReader& reader();

    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    // Waits for the shared stores' background work (decoding, saving); false when a save of
    // Pagelark's own files failed (its "Failed to save …" line is already on stderr).
    bool finishBackgroundWork();
    // Flushes standard output; returns why it could not all be written, or an empty string.
    QString finishOutput();

    // Parses `args` (the command's arguments, without the command name) with the command's own
    // options added to `parser` plus the shared --data-folder and --help. Returns an exit code
    // when the command must stop (help shown, bad usage, a data folder that does not exist).
    std::optional<int> parse(QCommandLineParser& parser, const QStringList& args, const QString& positionalSyntax = {});

    // One sentence on stderr; returns the exit code to return.
    int fail(const QString& sentence);
    int usageError(const QString& sentence);

    // Loads the library, reporting a failure as the error's text on stderr. From Apple Books
    // (the default) every successful load is merged into the backup and its save awaited, unless
    // --no-backup was given; with --source backup it is read from the backup instead.
    std::optional<QList<Book>> loadLibrary(bool includeOrphans);

    // Lets the command take --source live|backup; call before parse().
    void acceptSource() { m_acceptsSource = true; }
    AnnotationDataSource source() const { return m_source; }
    bool feedsBackup() const { return m_feedsBackup; }
    BackupStore& backup();
    MetadataCacheStore& metadataCache();

private:
    QString m_commandName;
    QString m_commandSummary;
    QTextStream m_out;
    QTextStream m_err;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<DataFolderAccess> m_access;
    std::unique_ptr<AppleBooksReader> m_reader;
    QCommandLineParser* m_parser = nullptr;
    bool m_acceptsSource = false;
    AnnotationDataSource m_source = AnnotationDataSource::Live;
    bool m_feedsBackup = true;
};

} // namespace pagelark::cli
