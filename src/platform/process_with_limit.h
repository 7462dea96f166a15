#pragma once

#include "platform/shell_command_runner.h"

#include <QByteArray>
#include <QString>

class QProcess;

namespace platform {

// A started command and everything it starts in turn, so that a run stopped at its limit
// leaves nothing behind. How the tree is held is the operating system's: a process group of
// its own on POSIX, a job object on Windows.
class ProcessTree final
{
public:
    // Prepares `process` before it is started.
    explicit ProcessTree(QProcess& process);
    ~ProcessTree();
    Q_DISABLE_COPY_MOVE(ProcessTree)

    // After a successful start: takes the new process in (and lets it run, where it was
    // created held).
    void adoptStarted();
    // Ends the process and every process it started that is still running.
    void end();

private:
    QProcess& m_process;
    void* m_job = nullptr; // Windows: the job object that holds the tree
};

// A command's output bytes as text: in the console's code page on Windows (what "ipconfig"
// and "arp -a" write into a pipe), in the locale's encoding elsewhere.
QString commandOutputText(const QByteArray& bytes);

// Starts `process` (program and arguments already set) with its standard output and error
// merged, and waits for its end or for `runLimitMs` milliseconds (NoRunLimit: no limit). At
// the limit the whole tree ends and the output so far is kept. The error codes are those of
// ShellCommandRunner.
CommandResult runProcessWithLimit(QProcess& process, int runLimitMs);

} // namespace platform
