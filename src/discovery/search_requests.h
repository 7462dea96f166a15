#pragma once

#include <QByteArray>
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

} // namespace discovery
