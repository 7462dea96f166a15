#include "platform/process_with_limit.h"
#include "platform/shell_command_runner.h"

#include <QProcess>

namespace platform {

CommandResult runSystemCommand(const QString& commandLine, int runLimitMs)
{
    QProcess process;
    process.setProgram(QStringLiteral("cmd.exe"));
    // The line reaches cmd.exe as it stands, blanks and quotes included.
    process.setNativeArguments(QStringLiteral("/c ") + commandLine);
    return runProcessWithLimit(process, runLimitMs);
}

void endDetachedPings()
{
}

} // namespace platform
