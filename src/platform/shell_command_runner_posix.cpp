#include "platform/process_with_limit.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_commands.h"
#include "platform/stand_in_system.h"

#include <QProcess>

namespace platform {

CommandResult runSystemCommand(const QString& commandLine, int runLimitMs)
{
    using namespace standin;
    const ParsedCommand command = parseCommandLine(commandLine);
    switch (command.kind) {
    case CommandKind::NotOurs: {
        QProcess process;
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments({QStringLiteral("-c"), commandLine});
        return runProcessWithLimit(process, runLimitMs);
    }
    case CommandKind::Rejected: {
        CommandResult r;
        r.output = command.problem + QStringLiteral("\r\n");
        r.exitStatus = 1;
        r.errorCode = ShellCommandRunner::ErrorRefused;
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
    // This is reached only when the kind matches no case; the default result reports success with
    // empty output.
    return {};
}

void endDetachedPings()
{
    standin::endStartedPings();
}

} // namespace platform
