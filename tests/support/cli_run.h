#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace pagelark::test {

struct CliRun {
    int exitCode = -1; // -1 when the program crashed or hung
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments`, the test's environment plus `environment`, and `childSetup`
// run in the child just before the program starts (resource limits, signal dispositions).
inline CliRun runProgram(const QString& program, const QStringList& arguments,
    const QList<std::pair<QString, QString>>& environment, const std::function<void()>& childSetup = {})
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << ' ' << arguments.join(' ').toStdString();
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError() };
}

} // namespace pagelark::test
