#include "platform/network_interfaces.h"
#include "platform/stand_in_commands.h"
#include "platform/stand_in_system.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace platform::standin {

namespace {

// Sets *ok from whether the file opened. A file that opens but holds nothing gives an empty array
// with *ok true, which callers treat as a readable, empty table.
QByteArray readProcFile(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// PPP and SLIP share one word. Every type not listed here, loopback included, prints as Unknown.
QString typeWord(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    case QNetworkInterface::Ethernet:
        return QStringLiteral("Ethernet");
    case QNetworkInterface::Wifi:
        return QStringLiteral("Wireless LAN");
    case QNetworkInterface::Ppp:
    case QNetworkInterface::Slip:
        return QStringLiteral("PPP");
    case QNetworkInterface::Virtual:
        return QStringLiteral("Tunnel");
    default:
        return QStringLiteral("Unknown");
    }
}

// The own-address list grouped by interface, in the order the interfaces first appear.
struct InterfaceGroup
{
    QNetworkInterface iface;
    QList<IpconfigAddress> addresses;
};

QList<InterfaceGroup> groupedInterfaces()
{
    QList<InterfaceGroup> groups;
    const auto entries = ownIPv4Interfaces();
    for (const InterfaceAddress& e : entries) {
        // A group matches only when both index and name agree, so entries for one interface merge
        // into one group.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const InterfaceGroup& g) {
            return g.iface.index() == e.interface.index() && g.iface.name() == e.interface.name();
        });
        if (it == groups.end()) {
            // A new group starts empty, and the append below gives it its first address at once,
            // so every group holds at least one address.
            groups.append({e.interface, {}});
            it = groups.end() - 1;
        }
        it->addresses.append({e.address.toIPv4Address(), e.netmask.toIPv4Address()});
    }
    return groups;
}

} // namespace

CommandResult runIpconfig()
{
    // routesOk is not consulted: the parser gets whatever was read, which is empty when the file
    // could not be opened.
    bool routesOk = false;
    const QList<DefaultGateway> gateways = parseDefaultGateways(readProcFile(QStringLiteral("/proc/net/route"), &routesOk));
    QList<IpconfigAdapter> adapters;
    const auto groups = groupedInterfaces();
    for (const InterfaceGroup& g : groups) {
        IpconfigAdapter a;
        a.typeWord = typeWord(g.iface.type());
        a.name = g.iface.humanReadableName();
        a.addresses = g.addresses;
        // Only the first gateway row whose device names this interface is taken. An interface with
        // no row keeps the adapter's default gateway value.
        for (const DefaultGateway& gw : gateways) {
            if (gw.device == g.iface.name()) {
                a.gateway = gw.gateway;
                break;
            }
        }
        adapters.append(a);
    }
    CommandResult r;
    r.output = formatIpconfig(adapters);
    return r;
}

CommandResult runArpTable(const QString& kernelTable)
{
    CommandResult r;
    bool ok = false;
    const QByteArray text = readProcFile(kernelTable, &ok);
    if (!ok) {
        r.output = QStringLiteral("The ARP table could not be read.\r\n");
        r.exitStatus = 1;
        r.errorCode = ShellCommandRunner::ErrorUnreadable;
        return r;
    }
    const QList<KernelArpEntry> entries = parseProcNetArp(text);
    QList<ArpInterface> interfaces;
    const auto groups = groupedInterfaces();
    for (const InterfaceGroup& g : groups) {
        ArpInterface iface;
        // constFirst needs a non-empty list, and every group is one, because groups are only made
        // when an address is appended. The interface line shows the group's first address.
        iface.address = g.addresses.constFirst().address;
        iface.index = g.iface.index();
        for (const KernelArpEntry& e : entries) {
            // Only complete entries on this interface's device are listed, and their permanent
            // flag carries through to the formatter.
            if (e.device == g.iface.name() && e.complete())
                iface.neighbours.append({e.address, e.mac, e.permanent()});
        }
        // Neighbours are ordered by their address value, whatever order the kernel table gave them
        // in.
        std::sort(iface.neighbours.begin(), iface.neighbours.end(),
                  [](const ArpNeighbour& a, const ArpNeighbour& b) { return a.address < b.address; });
        interfaces.append(iface);
    }
    r.output = formatArpTable(interfaces);
    // Like Windows: an empty table is reported as a failure of the command.
    const bool any = std::any_of(interfaces.begin(), interfaces.end(),
                                 [](const ArpInterface& i) { return !i.neighbours.isEmpty(); });
    r.exitStatus = any ? 0 : 1;
    return r;
}

} // namespace platform::standin
