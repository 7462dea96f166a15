#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Away from Windows the runner answers the few Windows commands the program runs ("ipconfig",
// "arp -a", "ping A -n N -w T", "start /min ping A -n 1") itself, in the layouts Windows
// prints and the parsers rely on. This header holds the pure half: reading a command line and
// laying out the answers from given data. Reading the system lives in stand_in_system_posix.cpp.
namespace platform::standin {

// IPv4 addresses are held in host byte order, as QHostAddress::toIPv4Address() gives them.
QString addressText(quint32 address);

enum class CommandKind {
    NotOurs,   // goes to the shell as it stands
    Ipconfig,  // "ipconfig"
    ArpTable,  // "arp -a"
    Ping,      // "ping A -n N -w T"
    StartPing, // "start /min ping A -n 1": one echo request, no waiting
    Rejected,  // starts like one of ours but is malformed: never run, never handed to a shell
};

struct ParsedCommand
{
    CommandKind kind = CommandKind::NotOurs;
    quint32 address = 0;
    int count = 0;
    int waitMs = 0;
    QString problem; // for Rejected: what is wrong, one line
};

inline constexpr int MaxPingCount = 100;
inline constexpr int MaxPingWaitMs = 60000;

// A line is ours when its first word (after leading white space) is ping, arp, ipconfig or
// start, letter case aside, and the word ends at anything but a letter, digit or underscore:
// "ping;touch x" and "ping$(id)" are ours too, and therefore rejected, never given to a shell.
ParsedCommand parseCommandLine(const QString& line);

// ---- "arp -a" ----

struct ArpNeighbour
{
    quint32 address = 0;
    QByteArray mac; // six bytes
    bool permanent = false;
};

struct ArpInterface
{
    quint32 address = 0; // the interface's own IPv4 address
    int index = 0;       // the system's interface index
    QList<ArpNeighbour> neighbours;
};

// "  <address padded to 22><mac, hyphens, lower case><padding to 22><dynamic|static>": the
// address starts at character 3, the MAC at character 25 (counted from 1).
QString formatArpEntryLine(const ArpNeighbour& neighbour);
// The whole output: an "Interface:" block for each interface that has neighbours, each opened
// by an empty line; "No ARP Entries Found." when there are none at all.
QString formatArpTable(const QList<ArpInterface>& interfaces);

// One row of the kernel's /proc/net/arp.
struct KernelArpEntry
{
    quint32 address = 0;
    QByteArray mac;
    int flags = 0;
    QString device;
    bool complete() const { return flags & 0x2; }
    bool permanent() const { return flags & 0x4; }
};
QList<KernelArpEntry> parseProcNetArp(const QByteArray& text);

// ---- "ipconfig" ----

struct IpconfigAddress
{
    quint32 address = 0;
    quint32 netmask = 0;
};

struct IpconfigAdapter
{
    QString typeWord; // "Ethernet", "Wireless LAN", "Tunnel", ...
    QString name;
    QString dnsSuffix;
    QList<IpconfigAddress> addresses;
    quint32 gateway = 0; // 0 = none
};

QString formatIpconfig(const QList<IpconfigAdapter>& adapters);

struct DefaultGateway
{
    QString device;
    quint32 gateway = 0;
};
// The default routes with a gateway in the kernel's /proc/net/route, in table order.
QList<DefaultGateway> parseDefaultGateways(const QByteArray& routeText);

// ---- "ping" ----

QString formatPingHeader(quint32 address, int payloadBytes);
QString formatPingReply(quint32 address, int bytes, double roundTripMs, int ttl);
QString formatPingTimedOut();
// "(0% loss)" only when every request was answered, "(100% loss)" only when none was.
QString formatPingStatistics(quint32 address, int sent, const QList<double>& roundTripsMs);
int lossPercent(int sent, int received);

} // namespace platform::standin
