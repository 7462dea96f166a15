#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

#include <functional>

namespace platform {

// One IPv4 address of one network interface.
struct InterfaceAddress
{
    QNetworkInterface interface;
    QHostAddress address;
    QHostAddress netmask;
    QString addressText() const { return address.toString(); }
};

// One entry per IPv4 address of each interface that is up, loopback left out, in the
// system's order; an interface with two IPv4 addresses gives two entries. The device
// search and the own-address list both use this list.
QList<InterfaceAddress> ownIPv4Interfaces();

// Tests can put a list of their own in place of the system's; nullptr restores it.
using InterfaceSource = std::function<QList<InterfaceAddress>()>;
void setInterfaceSource(InterfaceSource source);

// Sets the time to live (router hops) of the unicast and broadcast datagrams that a bound
// socket sends; Qt's socket options only cover multicast. Returns false when refused.
bool setDatagramTimeToLive(qintptr socketDescriptor, int hops);

} // namespace platform
