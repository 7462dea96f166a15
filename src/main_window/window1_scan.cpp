// The device search: sending the search requests and turning answers into device rows.
#include "main_window/window1.h"

#include "discovery/answer_decoder.h"
#include "discovery/search_requests.h"
#include "platform/network_interfaces.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

namespace {
constexpr int ScanTimeToLive = 32;
constexpr int EventWindowMs = 50;

// Lets answers, timers and input run for a while between two sends.
void processEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

void Window1::BevelButton_Scan_Action(QPushButton*)
{
    UDP_send_main();
}

void Window1::UDP_send_main()
{
    // Sending processes events, so the button, a MAC check box or a timer can ask for a scan
    // while one is under way. Such a scan is not nested inside this one (it would empty the
    // list and interleave its requests with ours): it runs once, after this one.
    if (m_scanSending) {
        m_scanPending = true;
        return;
    }
    m_scanSending = true;
    do {
        m_scanPending = false;
        Q_EMIT scanStarting();
        const QList<platform::InterfaceAddress> interfaces = platform::ownIPv4Interfaces();
        Listbox_IP_List->clear();
        repaint(); // the empty list shows before the first request goes out
        for (const platform::InterfaceAddress& networkInterface : interfaces)
            UDP_send(networkInterface);
    } while (m_scanPending);
    m_scanSending = false;
}

void Window1::UDP_send(const platform::InterfaceAddress& networkInterface)
{
    const QList<discovery::SearchRequest>& requests = discovery::searchRequests();
    QUdpSocket* const sockets[] = {UDPSocket1, UDPSocket2, UDPSocket3};
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QUdpSocket* socket = sockets[i];
        const discovery::SearchRequest& request = requests.at(i);

        // Answers already waiting would be thrown away with the old binding.
        if (socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams())
            UDPSocket1_DataAvailable(socket);
        socket->abort();

        // Bound to the interface's own address, a limited broadcast leaves through that
        // interface and does not come back to this socket. When the request's port is taken
        // (another program, or no privilege for port 991), any port will do: devices answer
        // to the port the request came from.
        bool bound = socket->bind(networkInterface.address, request.port, QAbstractSocket::DontShareAddress);
        if (!bound)
            bound = socket->bind(networkInterface.address, 0, QAbstractSocket::DontShareAddress);
        if (bound) {
            platform::setDatagramTimeToLive(socket->socketDescriptor(), ScanTimeToLive);
            socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
            // An unbound socket would pick an address and interface of its own; send only
            // through the interface asked for.
            socket->writeDatagram(request.payload, QHostAddress(QHostAddress::Broadcast), request.port);
        }
        processEventsFor(EventWindowMs);
    }
}

void Window1::UDPSocket1_DataAvailable(QUdpSocket* socket)
{
    // One signal may stand for several datagrams: take every one that is waiting.
    while (socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break; // the socket was closed or failed while reading
        DecodeAnswerString(datagram.data(), datagram.senderAddress().toString());
    }
}

void Window1::DecodeAnswerString(const QByteArray& answer, const QString& ip)
{
    const QList<discovery::DecodedRow> rows = discovery::decodeAnswer(answer);
    for (const discovery::DecodedRow& row : rows)
        AddDeviceRow(ip, row.port ? &*row.port : nullptr, row.unit);
}

void Window1::AddDeviceRow(const QString& ip, const QString* portText, const QString& unitText)
{
    // The lookups come before the row goes in: a lookup can show a message box, whose event
    // loop may add or remove rows, and the row must still be the last one when it is checked
    // for an older row of its address.
    QString mac;
    QString vendor;
    const bool withMac = CheckBox_ShowMAC->isChecked();
    bool withVendor = false;
    if (withMac) {
        mac = GetSingleMAC(ip);
        withVendor = CheckBox_ShowMACvendor->isChecked();
        if (withVendor)
            vendor = Get_MAC_vendor(GetSingleMAC(ip));
    }

    auto* item = new QTreeWidgetItem;
    item->setText(0, ip);
    if (portText)
        item->setText(1, *portText);
    item->setText(2, unitText);
    if (withMac)
        item->setText(3, mac);
    if (withVendor)
        item->setText(4, vendor);
    Listbox_IP_List->addTopLevelItem(item);

    Delete_double_listed_IP_line();
}

void Window1::Delete_double_listed_IP_line()
{
    const int last = Listbox_IP_List->topLevelItemCount() - 1;
    if (last < 1)
        return;
    const QString key = Listbox_IP_List->topLevelItem(last)->text(0);
    for (int i = 0; i < last; ++i) {
        if (discovery::equalsIgnoringAsciiCase(Listbox_IP_List->topLevelItem(i)->text(0), key)) {
            delete Listbox_IP_List->takeTopLevelItem(i);
            return;
        }
    }
}
