/*
 * Sets the IPv4 time to live on a Winsock socket by passing the hop count to setsockopt as a
 * DWORD; a descriptor of -1 is refused before the call.
 */
#include "platform/network_interfaces.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#ifdef _MSC_VER
#pragma comment(lib, "ws2_32.lib")
#endif

namespace platform {

bool setDatagramTimeToLive(qintptr socketDescriptor, int hops)
{
    if (socketDescriptor == -1)
        return false;
    const DWORD value = DWORD(hops);
    return ::setsockopt(SOCKET(socketDescriptor), IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&value),
                        int(sizeof(value)))
           == 0;
}

} // namespace platform
