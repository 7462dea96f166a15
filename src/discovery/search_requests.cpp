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

} // namespace discovery
