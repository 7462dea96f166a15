#include "platform/search_socket.h"

#include <QUdpSocket>
#include <QVariant>

namespace platform {

bool pointSearchSocket(QUdpSocket& socket, const InterfaceAddress& networkInterface, quint16 port, int timeToLive,
                       const std::function<void()>& takeWaiting)
{
    // Bound to the interface's own address, a limited broadcast leaves through that interface,
    // and Windows still delivers the answers sent to 255.255.255.255.
    if (socket.state() == QAbstractSocket::BoundState && takeWaiting)
        takeWaiting();
    socket.abort();
    if (!socket.bind(networkInterface.address, port, QAbstractSocket::DontShareAddress)
        && !socket.bind(networkInterface.address, 0, QAbstractSocket::DontShareAddress))
        return false;
    setDatagramTimeToLive(socket.socketDescriptor(), timeToLive);
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    return true;
}

bool sendSearchRequest(QUdpSocket& socket, const InterfaceAddress&, const QByteArray& payload, quint16 port)
{
    return socket.writeDatagram(payload, QHostAddress(QHostAddress::Broadcast), port) == payload.size();
}

} // namespace platform
