#pragma once

#include "support/child_process.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

#include <gtest/gtest.h>

namespace pagelark::test {

struct CliRun {
    int exitCode = -1; // -1 when the program crashed or hung
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` and the test's environment plus `environment`; with a
// `fileSizeLimit`, every write past that many bytes fails as on a full disk.
inline CliRun runProgram(const QString& program, const QStringList& arguments,
    const QList<std::pair<QString, QString>>& environment, rlim_t fileSizeLimit = 0)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    if (fileSizeLimit)
        limitFileSize(process, fileSizeLimit);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << ' ' << arguments.join(' ').toStdString();
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError() };
}

} // namespace pagelark::test
