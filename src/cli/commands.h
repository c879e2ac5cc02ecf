#pragma once

#include "cli/cli_context.h"

#include <QStringList>

namespace pagelark::cli {

// One function per subcommand, each in its own command_<name>.cpp and listed in main.cpp's
// command table. `args` are the arguments after the command name.
int runBooksCommand(CliContext& context, const QStringList& args);
int runBookCommand(CliContext& context, const QStringList& args);
int runSearchCommand(CliContext& context, const QStringList& args);
int runHelpCommand(CliContext& context, const QStringList& args);
int runMetadataCommand(CliContext& context, const QStringList& args);
int runBackupCommand(CliContext& context, const QStringList& args);
int runDiagnosticsCommand(CliContext& context, const QStringList& args);
int runStatsCommand(CliContext& context, const QStringList& args);
int runExportCommand(CliContext& context, const QStringList& args);
int runSyncCommand(CliContext& context, const QStringList& args);

} // namespace pagelark::cli
