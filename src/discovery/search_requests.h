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

} // namespace discovery
