#pragma once

#include "platform/network_interfaces.h"

#include <QByteArray>

#include <functional>

class QUdpSocket;

namespace platform {

// The device search's sockets: each sends its request through one chosen interface at a time,
// to 255.255.255.255, and receives every answer sent back to it, also long after the scan.
//
// On Linux a socket bound to one address never receives a datagram sent to 255.255.255.255
// (the only way a device on a foreign subnet can answer), and binding it anew for each
// interface drops the answers that come late for the interfaces before. There each socket is
// bound once, to the wildcard address, and the interface is chosen for each datagram. On
// Windows a socket bound to the interface's address receives all of that, and is bound anew
// for each interface.

// Makes `socket` ready to send through `networkInterface` from local port `port`, with the
// given time to live and the loopback of its own multicasts off. When `port` cannot be bound
// (taken by another program, or below 1024 without the privilege) any free port will do:
// devices answer to the port a request came from. `takeWaiting` runs first when the socket's
// old binding is about to go, so that the datagrams waiting on it are not lost. Returns false
// when the socket cannot send now.
bool pointSearchSocket(QUdpSocket& socket, const InterfaceAddress& networkInterface, quint16 port, int timeToLive,
                       const std::function<void()>& takeWaiting);

// Sends `payload` to 255.255.255.255:`port` through `networkInterface` alone, from its
// address. Sends nothing, and returns false, when that address is no longer the machine's.
bool sendSearchRequest(QUdpSocket& socket, const InterfaceAddress& networkInterface, const QByteArray& payload,
                       quint16 port);

} // namespace platform
