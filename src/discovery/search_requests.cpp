#include "discovery/search_requests.h"

namespace discovery {

const QList<SearchRequest>& searchRequests()
{
    static const QList<SearchRequest> requests{
        {9090, QByteArray("\x88\x40\x00", 3)},
        {8001, QByteArray("0 1 ", 4)},
        {991, QByteArray("WhereAreYou.02", 14)},
    };
    return requests;
}

bool isOwnRequest(const QHostAddress& sender, quint16 senderPort, const QList<QHostAddress>& ownAddresses,
                  const QList<quint16>& ownPorts)
{
    if (senderPort == 0 || !ownPorts.contains(senderPort))
        return false;
    for (const QHostAddress& own : ownAddresses) {
        if (own.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

ImpossibleSources::ImpossibleSources(const QList<InterfaceSubnet>& subnets)
{
    for (const InterfaceSubnet& subnet : subnets) {
        bool addressOk = false;
        bool maskOk = false;
        const quint32 address = subnet.address.toIPv4Address(&addressOk);
        const quint32 mask = subnet.netmask.toIPv4Address(&maskOk);
        const quint32 hostBits = ~mask;
        // A netmask is ones then zeros; a /31 or /32 holds no network or broadcast address.
        if (!addressOk || !maskOk || (hostBits & (hostBits + 1)) != 0 || hostBits < 3)
            continue;
        for (const quint32 end : {address & mask, address | hostBits}) {
            if (!m_subnetEnds.contains(end))
                m_subnetEnds.append(end);
        }
    }
}

bool ImpossibleSources::cannotBeDevice(const QHostAddress& sender) const
{
    bool ok = false;
    const quint32 a = sender.toIPv4Address(&ok);
    if (!ok)
        return false;
    // 127/8 is the machine itself (any local user can send from there); 240/4, with the
    // limited broadcast at its top, is no host's. The PC's own addresses are kept: a device
    // program on this machine may answer.
    return a == 0 || (a >> 24) == 127 || (a >> 28) >= 0xE || m_subnetEnds.contains(a);
}

} // namespace discovery
