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

} // namespace discovery
