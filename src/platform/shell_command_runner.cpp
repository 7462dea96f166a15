#include "platform/shell_command_runner.h"

#include <QMutex>

namespace platform {

namespace {
QMutex backendMutex;
ShellCommandRunner::Backend& backendSlot()
{
    static ShellCommandRunner::Backend backend;
    return backend;
}
} // namespace

void ShellCommandRunner::execute(const QString& commandLine)
{
    Backend backend;
    {
        QMutexLocker lock(&backendMutex);
        backend = backendSlot();
    }
    m_last = backend ? backend(commandLine, m_runLimitMs) : runSystemCommand(commandLine, m_runLimitMs);
}

void ShellCommandRunner::setBackend(Backend backend)
{
    QMutexLocker lock(&backendMutex);
    backendSlot() = std::move(backend);
}

} // namespace platform
