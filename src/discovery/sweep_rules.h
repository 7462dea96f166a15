#pragma once

#include "discovery/arp_lookup.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The rules of the subnet ping sweep: which range it pings, the command lines it runs, which
// lines of the ARP output it verifies and what counts as an answer. No widgets, no commands run.
namespace discovery {

// Host numbers of the range that are pinged and listed: .1 (usually the router) and .255
// (broadcast) never are.
inline constexpr int FirstSweepHost = 2;
inline constexpr int LastSweepHost = 254;

// Waits of the sweep's runs: each wake-up ping under a run limit of 50 ms, the ARP read and each
// verification ping under 1000 ms.
inline constexpr int WakeUpRunLimitMs = 50;
inline constexpr int VerifyRunLimitMs = 1000;

// One row of the sweep's results: the neighbour's 15-character address field (blanks kept),
// its MAC address and its vendor (empty when not asked for or not found).
struct SweepRow
{
    QString addressField;
    QString mac;
    QString vendor;
    friend bool operator==(const SweepRow&, const SweepRow&) = default;
};

// The base of the range to sweep: the first three point-separated fields of `rangeText`
// joined by points ("192.168.1.2...254 Ethernet adapter" gives "192.168.1"); whatever follows
// them is ignored. Each field must be a decimal number 0 to 255 without leading zeros;
// otherwise, or with fewer than three fields, there is no base and nothing may be pinged:
// the text can be typed freely, and no part of it but a valid base ever reaches a command.
std::optional<QString> sweepBase(QStringView rangeText);

// The address of host `host` of the range: base + "." + host, in decimal.
QString sweepHostAddress(QStringView base, int host);

// "ping " + address + " -n 1 -w 40": the wake-up ping of a host address and the verification
// ping of an address field (whose filling blanks then stand before " -n").
QString sweepPingCommand(QStringView address);

// A line of the ARP output that the sweep verifies.
struct SweepCandidate
{
    QString addressField; // characters 3 to 17 of the line, blanks kept
    int host = 0;         // the address's fourth field
    QString mac;          // characters 25 to 41 in upper case; empty when the line has no MAC
};

// The line qualifies when the address at character 3 lies in the range of `base` (the base
// followed by "."; 192.168.10.7 does not lie in 192.168.1), the address field holds a whole
// address (a fourth field, nothing after it but filling blanks) and its host number is 2 to
// 254.
std::optional<SweepCandidate> sweepCandidate(QStringView line, QStringView base);

// The MAC address of an ARP line: characters 25 to 41 in upper case (arpLineMac). A neighbour
// entry that was never resolved (no MAC in its field, or of the type "invalid") has no MAC:
// empty.
QString macOfArpEntryLine(QStringView line);

// Whether a ping's output shows a reply from `address`: a line names the address as a whole
// address (not as part of a longer one, nor right after any dot; the filling blanks of an
// address field aside) and carries "TTL=". This holds for every language Windows prints its replies in,
// while "Destination host unreachable" (which Windows counts as 0% loss) and "TTL expired in
// transit" carry no "TTL=".
bool pingAnswered(QStringView pingOutput, QStringView address);

} // namespace discovery
