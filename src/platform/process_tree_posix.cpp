#include "platform/process_with_limit.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace platform {

ProcessTree::ProcessTree(QProcess& process)
    : m_process(process)
{
    // A group of its own, so that ending the group ends the shell's children too and none of
    // them keeps running (or keeps the output pipe open) after the run.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

ProcessTree::~ProcessTree() = default;

void ProcessTree::adoptStarted()
{
}

void ProcessTree::end()
{
    const qint64 pid = m_process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
}

QString commandOutputText(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes);
}

} // namespace platform
