#pragma once

// The built program run as a user runs it, for the tests of its command line: from the tests'
// folder, with no display at all, and settings of its own.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velquor {

struct ProgramRun {
    int exitCode = -1; ///< -1 when it did not end by itself within a minute
    QByteArray out;
    QByteArray err;
};

/// `program` run with `arguments` in `folder`; `shell`, when given, is a shell line that
/// sets limits first, "$0" the program and "$@" the arguments.
inline ProgramRun runProgram(const QString &program, const QString &folder, const QStringList &arguments,
                             const QString &settingsHome, const QString &shell = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsHome);
    environment.insert(QStringLiteral("HOME"), settingsHome);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    if (shell.isEmpty())
        process.start(program, arguments);
    else
        process.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), shell, program} + arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace velquor
