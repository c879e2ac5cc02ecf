/*
 * Starts a program with HOME and PAGELARK_PROFILE_DIR pointed at home and profile folders below
 * root, waits up to 60 seconds, and returns its exit code with stdout and stderr decoded as UTF-8.
 */
#include "support/cli_process.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace pagelark::test {

CliRun runCli(const QString& program, const QStringList& args, const QString& root)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QDir(root).filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("PAGELARK_PROFILE_DIR"), QDir(root).filePath(QStringLiteral("profile")));
    process.setProcessEnvironment(environment);
    process.start(program, args);
    // A timeout fails the test but still returns, with whatever exit code and output QProcess
    // holds.
    EXPECT_TRUE(process.waitForFinished(60000)) << qPrintable(args.join(u' '));
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace pagelark::test
