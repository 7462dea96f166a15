/*
 * Runs each command line through a test backend when one is installed and otherwise through the
 * system runner, then keeps the whole result for the runner's accessors.
 */
#include "platform/shell_command_runner.h"
#include "platform/test_seam.h"

namespace platform {

namespace {
TestSeam<ShellCommandRunner::Backend>& commandBackend()
{
    static TestSeam<ShellCommandRunner::Backend> seam;
    return seam;
}
} // namespace

void ShellCommandRunner::execute(const QString& commandLine)
{
    const Backend backend = commandBackend().get();
    m_last = backend ? backend(commandLine, m_runLimitMs) : runSystemCommand(commandLine, m_runLimitMs);
}

void ShellCommandRunner::setBackend(Backend backend)
{
    commandBackend().set(std::move(backend));
}

} // namespace platform
