#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>

namespace discovery {

// One UDP search request: the payload alone, broadcast to 255.255.255.255 on `port`.
struct SearchRequest
{
    quint16 port;
    QByteArray payload;
};

// The three requests of a scan, in the order they are sent on each interface:
// 9090 (88 40 00), 8001 ("0 1 "), 991 ("WhereAreYou.02").
const QList<SearchRequest>& searchRequests();

// Whether a received datagram is one of our own requests come back: a broadcast reaches the
// sender's own sockets too. Such a datagram comes from one of our addresses and from the port
// of one of our search sockets; a device's answer never does (it may come from a search port,
// but not from our address). Port 0 (a socket not bound) matches nothing.
bool isOwnRequest(const QHostAddress& sender, quint16 senderPort, const QList<QHostAddress>& ownAddresses,
                  const QList<quint16>& ownPorts);

// One IPv4 address of an interface the scan sends on, with its netmask.
struct InterfaceSubnet
{
    QHostAddress address;
    QHostAddress netmask;
};

// The sources no device answers from: the unspecified address 0.0.0.0, the loopback block
// 127.0.0.0/8, the multicast block 224.0.0.0/4, the reserved block 240.0.0.0/4 (with the
// limited broadcast 255.255.255.255), and the network and directed-broadcast addresses of the
// subnets the scan sends on (a /31 or /32 has neither). Listed, such a row would send "Open in
// browser" to the own machine or to a whole subnet. Built once per scan:
// the check on each answer is a few comparisons. Other IPv6 sources than "::" and the IPv4
// ones mapped to IPv6 are not judged.
class ImpossibleSources final
{
public:
    ImpossibleSources() = default;
    explicit ImpossibleSources(const QList<InterfaceSubnet>& subnets);

    bool cannotBeDevice(const QHostAddress& sender) const;

private:
    QList<quint32> m_subnetEnds;
};

} // namespace discovery
