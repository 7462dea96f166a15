#pragma once

#include "discovery/arp_lookup.h"

#include <QString>

namespace discovery {

// What one MAC lookup found: the MAC text (empty when the table has no line for the
// address), and the error code of the "arp -a" run; a non-zero code is a failure the caller
// reports ("Error in shell_cmd = 'arp -a '" and the code).
struct MacLookup
{
    QString mac;
    int arpErrorCode = 0;
};

// Looks up the MAC address of `ipAddress` with `runner`, a shell command runner (execute,
// result, errorCode): a detached ping first gives the system cause to resolve the address
// (not waited for, its result not read), then the neighbour table is read. No widget is
// touched, so any thread may call it with a runner of its own.
template <typename Runner>
MacLookup lookUpMac(Runner& runner, const QString& ipAddress)
{
    runner.execute(QStringLiteral("start /min ping ") + ipAddress + QStringLiteral(" -n 1"));
    runner.execute(QStringLiteral("arp -a"));
    return {macFromArpOutput(runner.result(), ipAddress), runner.errorCode()};
}

} // namespace discovery
