#pragma once

#include <QString>

#include <functional>

namespace platform {

// What one run of a command line gave.
struct CommandResult
{
    QString output;     // standard output and standard error, as text with the command's line ends
    int exitStatus = 0; // the command's own exit status; 0 = success
    int errorCode = 0;  // 0 = the command ran to its end; non-zero = it could not be started
                        // (ErrorNotStarted) or was stopped at its run limit (ErrorTimedOut)
};

// Runs one command line at a time and blocks the calling thread until the command has
// ended or the run limit is reached. One runner belongs to one thread; runners on
// different threads share nothing and may run at the same time.
class ShellCommandRunner final
{
public:
    static constexpr int ErrorNotStarted = 1;
    static constexpr int ErrorTimedOut = 2;
    static constexpr int NoRunLimit = 0;

    ShellCommandRunner() = default;
    Q_DISABLE_COPY_MOVE(ShellCommandRunner)

    // Run limit in milliseconds for the runs that follow; NoRunLimit (the default) waits
    // for the end. A run stopped at its limit keeps the output it had.
    void setRunLimit(int milliseconds) { m_runLimitMs = milliseconds; }
    int runLimit() const { return m_runLimitMs; }

    void execute(const QString& commandLine);

    const QString& result() const { return m_last.output; }
    int exitStatus() const { return m_last.exitStatus; }
    int errorCode() const { return m_last.errorCode; }

    // Tests script the commands here: while a backend is set, every run of every runner
    // goes to it instead of the system. Set it before the runners' threads start;
    // nullptr restores the system.
    using Backend = std::function<CommandResult(const QString& commandLine, int runLimitMs)>;
    static void setBackend(Backend backend);

private:
    int m_runLimitMs = NoRunLimit;
    CommandResult m_last;
};

// The system's way of running a command line (what the runner does without a test
// backend). Defined once per operating system.
CommandResult runSystemCommand(const QString& commandLine, int runLimitMs);

} // namespace platform
