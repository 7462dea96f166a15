#include "platform/network_interfaces.h"

#include <QMutex>

namespace platform {

namespace {
QMutex sourceMutex;
InterfaceSource& sourceSlot()
{
    static InterfaceSource source;
    return source;
}

QList<InterfaceAddress> systemInterfaces()
{
    QList<InterfaceAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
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
    InterfaceSource source;
    {
        QMutexLocker lock(&sourceMutex);
        source = sourceSlot();
    }
    return source ? source() : systemInterfaces();
}

void setInterfaceSource(InterfaceSource source)
{
    QMutexLocker lock(&sourceMutex);
    sourceSlot() = std::move(source);
}

} // namespace platform
