#pragma once

#include "discovery/arp_lookup.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <algorithm>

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
// reading; it stays empty when the burst was stopped.
struct MacBurst
{
    QStringList macs;
    int arpErrorCode = 0;
    bool stopped = false;
};

// Pings each address with `ping` (which says false when no more pings are to be sent), then
// reads the table once for all of them. `stopRequested` is asked before each ping and before
// the reading: when it says yes, the burst ends there, without reading the table.
template <typename Runner, typename StopRequested, typename Ping>
MacBurst pingEachThenRead(Runner& runner, const QStringList& addresses, StopRequested stopRequested, Ping ping)
{
    MacBurst burst;
    for (const QString& address : addresses) {
        if (stopRequested()) {
            burst.stopped = true;
            return burst;
        }
        if (!ping(address))
            break;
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

template <typename Runner, typename StopRequested>
MacBurst lookUpMacs(Runner& runner, const QStringList& addresses, StopRequested stopRequested)
{
    return pingEachThenRead(runner, addresses, stopRequested, [&runner](const QString& address) {
        runner.execute(resolvingPingCommand(address));
        return true;
    });
}

// A device may answer without ever asking for our address (it learnt it from the request's
// frame, or kept it from before), so the system may not know its MAC yet when the reading above
// is made: the detached ping has only just gone out. The addresses a reading left without a MAC
// get one ping each that is waited for ("ping A -n 1 -w T" ends once the address answered, by
// when the system has resolved it, or at its wait), then the table is read once more. Those
// pings share one budget, so that addresses that never answer (a device behind a router that
// drops pings) hold up the lookups behind them for RecheckBudgetMs at most; each waits
// RecheckPingWaitMs at most (a neighbour on the link answers within milliseconds; the wait is
// also how long quitting may have to wait for the lookup thread), and one that finds the budget
// spent is not sent: the address's detached ping has had all that time to resolve it by the
// second reading.
inline constexpr int RecheckBudgetMs = 2000;
inline constexpr int RecheckPingWaitMs = 500;

inline QString waitedPingCommand(const QString& address, int waitMs)
{
    return QStringLiteral("ping ") + address + QStringLiteral(" -n 1 -w ") + QString::number(waitMs);
}

// `runner` also takes setRunLimit(ms), 0 meaning none: each waited ping runs at most its wait,
// and the runner is left without a limit. `budget` is when the pings must have ended.
// `stopRequested` is asked before each ping and before the reading, as in lookUpMacs.
template <typename Runner, typename StopRequested>
MacBurst recheckUnresolved(Runner& runner, const QStringList& addresses, StopRequested stopRequested,
                           QDeadlineTimer budget)
{
    return pingEachThenRead(runner, addresses, stopRequested, [&runner, budget](const QString& address) {
        const qint64 left = budget.remainingTime();
        if (left == 0)
            return false;
        const int waitMs = int(left < 0 ? RecheckPingWaitMs : std::min<qint64>(left, RecheckPingWaitMs));
        runner.setRunLimit(waitMs);
        runner.execute(waitedPingCommand(address, waitMs));
        runner.setRunLimit(0);
        return true;
    });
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
