#include "platform/shell_command_runner.h"

#include <QProcess>

namespace platform {

CommandResult runSystemCommand(const QString& commandLine, int runLimitMs)
{
    CommandResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!process.waitForStarted()) {
        result.errorCode = ShellCommandRunner::ErrorNotStarted;
        result.exitStatus = -1;
        return result;
    }
    const bool finished = process.waitForFinished(runLimitMs > 0 ? runLimitMs : -1);
    if (!finished) {
        process.kill();
        process.waitForFinished();
        result.errorCode = ShellCommandRunner::ErrorTimedOut;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitStatus = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace platform
