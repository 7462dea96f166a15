#include "platform/search_socket.h"

#include <QUdpSocket>
#include <QVariant>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

bool pointSearchSocket(QUdpSocket& socket, const InterfaceAddress&, quint16 port, int timeToLive,
                       const std::function<void()>&)
{
    // Bound once and kept: the interface is chosen per datagram, so the answers to every
    // earlier request keep arriving. Not shared (no SO_REUSEADDR): a port another program
    // also holds would hand our answers to it, a free port of our own does not.
    if (socket.state() == QAbstractSocket::BoundState)
        return true;
    socket.abort();
    if (!socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)
        && !socket.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress))
        return false;
    setDatagramTimeToLive(socket.socketDescriptor(), timeToLive);
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    return true;
}

bool sendSearchRequest(QUdpSocket& socket, const InterfaceAddress& networkInterface, const QByteArray& payload,
                       quint16 port)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0 || networkInterface.address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    iovec data{const_cast<char*>(payload.constData()), size_t(payload.size())};

    // IP_PKTINFO: the interface by its index, the source by its address. Linux takes the
    // source from ipi_spec_dst (Qt's QNetworkDatagram::setSender fills ipi_addr, which is
    // ignored on sending) and refuses one that is not the machine's, so an entry whose address
    // is gone sends nothing instead of leaving from the interface's other address.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &destination;
    message.msg_namelen = sizeof(destination);
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = networkInterface.interface.isValid() ? networkInterface.interface.index() : 0;
    info.ipi_spec_dst.s_addr = htonl(networkInterface.address.toIPv4Address());
    std::memcpy(CMSG_DATA(header), &info, sizeof(info));

    ssize_t sent;
    do {
        sent = ::sendmsg(int(descriptor), &message, 0);
    } while (sent < 0 && errno == EINTR);
    return sent == payload.size();
}

} // namespace platform
