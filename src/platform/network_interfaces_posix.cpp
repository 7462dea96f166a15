/*
 * Sets the IPv4 time to live of a socket's outgoing datagrams through setsockopt, and refuses a
 * negative descriptor before making the call.
 */
#include "platform/network_interfaces.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

bool setDatagramTimeToLive(qintptr socketDescriptor, int hops)
{
    if (socketDescriptor < 0)
        return false;
    return ::setsockopt(int(socketDescriptor), IPPROTO_IP, IP_TTL, &hops, sizeof(hops)) == 0;
}

} // namespace platform
