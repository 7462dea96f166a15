#include "platform/shell_command_runner.h"
#include "platform/stand_in_commands.h"
#include "platform/stand_in_system.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

CommandResult runShell(const QString& commandLine, int runLimitMs)
{
    CommandResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, so that the limit ends the shell's children too and none of them
    // keeps running (or keeps the output pipe open) after the run.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!process.waitForStarted()) {
        result.errorCode = ShellCommandRunner::ErrorNotStarted;
        result.exitStatus = -1;
        result.output = process.errorString();
        return result;
    }
    const bool finished = process.waitForFinished(runLimitMs > 0 ? runLimitMs : -1);
    if (!finished) {
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished();
        result.errorCode = ShellCommandRunner::ErrorTimedOut;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitStatus = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace

CommandResult runSystemCommand(const QString& commandLine, int runLimitMs)
{
    using namespace standin;
    const ParsedCommand command = parseCommandLine(commandLine);
    switch (command.kind) {
    case CommandKind::NotOurs:
        return runShell(commandLine, runLimitMs);
    case CommandKind::Rejected: {
        CommandResult r;
        r.output = command.problem + QStringLiteral("\r\n");
        r.exitStatus = 1;
        return r;
    }
    case CommandKind::Ipconfig:
        return runIpconfig();
    case CommandKind::ArpTable:
        return runArpTable();
    case CommandKind::Ping:
        return runPing(command.address, command.count, command.waitMs, runLimitMs);
    case CommandKind::StartPing:
        return runStartPing(command.address);
    }
    return {};
}

} // namespace platform
