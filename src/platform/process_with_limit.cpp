/*
 * Runs a prepared QProcess under a time limit with its output channels merged, and at the limit
 * ends the whole process tree while keeping the output read so far. The result's codes tell a
 * failed start, a timeout and an abnormal exit apart from a normal exit, which carries the
 * command's own exit code.
 */
#include "platform/process_with_limit.h"

#include <QProcess>

namespace platform {

CommandResult runProcessWithLimit(QProcess& process, int runLimitMs)
{
    CommandResult result;
    process.setProcessChannelMode(QProcess::MergedChannels);
    ProcessTree tree(process);
    process.start();
    if (!process.waitForStarted()) {
        result.errorCode = ShellCommandRunner::ErrorNotStarted;
        result.exitStatus = -1;
        result.output = process.errorString();
        return result;
    }
    tree.adoptStarted();
    // A limit of zero or less becomes -1, which QProcess takes as waiting without end.
    const bool finished = process.waitForFinished(runLimitMs > 0 ? runLimitMs : -1);
    if (!finished) {
        tree.end();
        process.kill();
        process.waitForFinished();
    }
    result.output = commandOutputText(process.readAll());
    if (!finished) {
        result.errorCode = ShellCommandRunner::ErrorTimedOut;
        result.exitStatus = -1;
    } else if (process.exitStatus() != QProcess::NormalExit) {
        // Killed or crashed: the command did not run to its end.
        result.errorCode = ShellCommandRunner::ErrorCrashed;
        result.exitStatus = -1;
    } else {
        result.exitStatus = process.exitCode();
    }
    return result;
}

} // namespace platform
