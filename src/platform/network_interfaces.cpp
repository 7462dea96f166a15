/*
 * Supplies the machine's own IPv4 addresses, read from Qt's interface list or from a function that
 * tests install through the seam.
 */
#include "platform/network_interfaces.h"
#include "platform/test_seam.h"

namespace platform {

namespace {
TestSeam<InterfaceSource>& interfaceSource()
{
    static TestSeam<InterfaceSource> seam;
    return seam;
}

QList<InterfaceAddress> systemInterfaces()
{
    QList<InterfaceAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        // Down and loopback interfaces are skipped. Each remaining IPv4 entry becomes one result,
        // so an IPv6-only interface adds none.
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            result.append({iface, entry.ip(), entry.netmask()});
        }
    }
    return result;
}
} // namespace

QList<InterfaceAddress> ownIPv4Interfaces()
{
    const InterfaceSource source = interfaceSource().get();
    // An installed source replaces the system query entirely.
    return source ? source() : systemInterfaces();
}

void setInterfaceSource(InterfaceSource source)
{
    interfaceSource().set(std::move(source));
}

} // namespace platform
