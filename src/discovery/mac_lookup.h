#pragma once

#include "discovery/arp_lookup.h"

#include <QString>
#include <QStringList>

namespace discovery {

// What one MAC lookup found: the MAC text (empty when the table has no line for the
// address), and the error code of the "arp -a" run; a non-zero code is a failure the caller
// reports ("Error in shell_cmd = 'arp -a '" and the code).
struct MacLookup
{
    QString mac;
    int arpErrorCode = 0;
};

// The detached ping that gives the system cause to resolve `address`.
inline QString resolvingPingCommand(const QString& address)
{
    return QStringLiteral("start /min ping ") + address + QStringLiteral(" -n 1");
}

// The MAC lookups of a burst of answers, served by one reading of the neighbour table: each
// address gets its detached ping, as a single lookup sends it, then the table is read once and
// every address is looked up in that reading (ArpTableIndex), so the burst costs one "arp -a"
// and a hash probe per address instead of one "arp -a" and a walk over its output per address.
// `macs` holds one entry per address, in order: what ArpTableIndex::macOf gives for that
// reading.
// `stopRequested` is asked before each ping and before the reading: when it says yes, the burst
// ends there, without reading the table (macs stays empty).
struct MacBurst
{
    QStringList macs;
    int arpErrorCode = 0;
    bool stopped = false;
};

template <typename Runner, typename StopRequested>
MacBurst lookUpMacs(Runner& runner, const QStringList& addresses, StopRequested stopRequested)
{
    MacBurst burst;
    for (const QString& address : addresses) {
        if (stopRequested()) {
            burst.stopped = true;
            return burst;
        }
        runner.execute(resolvingPingCommand(address));
    }
    if (stopRequested()) {
        burst.stopped = true;
        return burst;
    }
    runner.execute(QStringLiteral("arp -a"));
    burst.arpErrorCode = runner.errorCode();
    const ArpTableIndex table(runner.result());
    burst.macs.reserve(addresses.size());
    for (const QString& address : addresses)
        burst.macs.append(table.macOf(address));
    return burst;
}

// Looks up the MAC address of `ipAddress` with `runner`, a shell command runner (execute,
// result, errorCode): a detached ping first gives the system cause to resolve the address
// (not waited for, its result not read), then the neighbour table is read. No widget is
// touched, so any thread may call it with a runner of its own.
template <typename Runner>
MacLookup lookUpMac(Runner& runner, const QString& ipAddress)
{
    const MacBurst burst = lookUpMacs(runner, {ipAddress}, [] { return false; });
    return {burst.macs.value(0), burst.arpErrorCode};
}

} // namespace discovery
