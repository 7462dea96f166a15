#pragma once

#include <QString>

#include <functional>

namespace platform {

// What one run of a command line gave.
//
// errorCode is the runner's verdict: 0 only when the command ran to its end, whatever it
// then reported; anything else names why it did not (ShellCommandRunner::Error*). exitStatus
// is the command's own verdict: 0 = success, anything else = the command reports a failure
// (a ping without any reply, an "arp -a" with an empty table, a refused line, a shell
// command's non-zero exit); -1 when the command interpreter could not be started, the run
// was stopped at its run limit or ended by a crash or signal. A stand-in ping that cannot
// send at all reports ErrorNotStarted with exit status 1.
struct CommandResult
{
    QString output;     // standard output and standard error, as text with the command's CR LF line ends
    int exitStatus = 0; // see above
    int errorCode = 0;  // see above
};

// Runs one command line at a time and blocks the calling thread until the command has
// ended or the run limit is reached. One runner belongs to one thread; runners on
// different threads share nothing and may run at the same time.
//
// On Windows every line goes unchanged to "cmd.exe /c", its output is read in the
// console's (OEM) code page, and the run limit ends cmd.exe with everything it started.
// Elsewhere the Windows commands the program uses are answered in-process from the live
// system, in the layouts Windows prints, with CR LF line ends: "ipconfig", "arp -a",
// "ping A -n N -w T" and "start /min ping A -n 1". A line whose first word is ping, arp,
// ipconfig or start but which is not exactly one of those forms (A a dotted IPv4 address,
// N and T positive decimal numbers) is refused with ErrorRefused, exit status 1 and a
// message in the output; nothing of it is run or given to a shell. Every other line goes
// to "/bin/sh -c". A ping's output holds "(0% loss)" only when every request was answered;
// its exit status is 0 when any reply came. "ipconfig" and "arp -a" are read from the
// kernel in well under a millisecond; the run limit matters for ping (each wait is cut at
// the limit) and for shell lines (the shell and its children end).
class ShellCommandRunner final
{
public:
    // The error codes. Their numbers are what the user is shown after "Error in shell_cmd".
    // The command interpreter (or, for a stand-in ping, every way of sending an echo
    // request) could not be started; nothing ran.
    static constexpr int ErrorNotStarted = 1;
    // Stopped at the run limit; the output holds what the command had written until then.
    static constexpr int ErrorTimedOut = 2;
    // The line was refused (a malformed stand-in command); nothing of it ran.
    static constexpr int ErrorRefused = 3;
    // The command could not read what it reports (the neighbour table of "arp -a").
    static constexpr int ErrorUnreadable = 4;
    // The command interpreter was ended by a crash or a signal from elsewhere.
    static constexpr int ErrorCrashed = 5;
    static constexpr int NoRunLimit = 0;

    ShellCommandRunner() = default;
    Q_DISABLE_COPY_MOVE(ShellCommandRunner)

    // Run limit in milliseconds for the runs that follow; NoRunLimit (the default) waits
    // for the end. A run stopped at its limit keeps the output it had.
    void setRunLimit(int milliseconds) { m_runLimitMs = milliseconds; }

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

// Ends the detached pings ("start /min ping") of every runner that still run, where the
// runners keep them: on POSIX the system ping programs the stand-in left running. On Windows
// nothing: "start" hands ping.exe to the system, which ends it after its one echo request.
void endDetachedPings();

} // namespace platform
