#pragma once

#include <QString>
#include <QStringList>

namespace pagelark::test {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program` (the real pagelark-cli) with HOME and PAGELARK_PROFILE_DIR below `root`, so
// nothing of the user's is read or written, and waits for it.
CliRun runCli(const QString& program, const QStringList& args, const QString& root);

} // namespace pagelark::test
