#pragma once

#include "platform/shell_command_runner.h"

// The system half of the POSIX stand-ins for the Windows commands: each reads the live system
// and lays its answer out with the formatters of stand_in_commands.h.
namespace platform::standin {

CommandResult runIpconfig();
// Reads the kernel's neighbour table (`kernelTable`: /proc/net/arp, or a file a test gives).
// A table that cannot be read is ErrorUnreadable; an empty one ran to its end with exit
// status 1, as on Windows.
CommandResult runArpTable(const QString& kernelTable = QStringLiteral("/proc/net/arp"));
// Sends `count` echo requests, each waited for at most `waitMs`; stops at the run limit
// (milliseconds, 0 = none) with the output so far. ErrorNotStarted when no echo request
// can be sent at all (no ICMP socket, no ping program).
CommandResult runPing(quint32 address, int count, int waitMs, int runLimitMs);
// Sends one echo request and returns without waiting for the reply. Without an ICMP socket
// the system's ping program is left running in the background instead: one per address at a
// time and at most MostStartedPings at once (one asked for beyond that is not started, which
// is no error), its output discarded, reaped as it ends, and ended when the program exits or a
// terminating signal (SIGTERM, SIGINT, SIGHUP) that nobody else handles ends it.
CommandResult runStartPing(quint32 address);
inline constexpr int MostStartedPings = 64;
// Ends the ping programs runStartPing left running (they are reaped as they go).
void endStartedPings();
// How many of them run now, ended ones not reaped yet included.
int startedPingsRunning();

// How echo requests leave: an unprivileged ICMP datagram socket where the system allows it,
// else a raw socket (needs privilege), else the system's ping program.
enum class EchoMethod { Automatic, Datagram, Raw, SystemProgram };
// Tests pin one method; Automatic (the default) walks the chain above.
void setEchoMethod(EchoMethod method);
// The method a ping run would use now.
EchoMethod availableEchoMethod();

} // namespace platform::standin
