// The device search: sending the search requests and turning answers into device rows.
#include "main_window/window1.h"

#include "discovery/answer_decoder.h"
#include "discovery/search_requests.h"
#include "main_window/mac_cells.h"
#include "platform/network_interfaces.h"
#include "platform/search_socket.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

namespace {
constexpr int ScanTimeToLive = 32;
constexpr int EventWindowMs = 50;
// Datagrams read per data-available event at most, and the time one event may take for them.
// Between two slices the list is painted: a burst of answers shows in a few frames rather
// than one frame per handful of rows, and the event loop still runs every few milliseconds.
constexpr int DatagramsPerEvent = 64;
constexpr qint64 SliceNs = 4'000'000;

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
        m_requestSources.clear();
        QList<discovery::InterfaceSubnet> subnets;
        for (const platform::InterfaceAddress& networkInterface : interfaces) {
            m_requestSources.append(networkInterface.address);
            subnets.append({networkInterface.address, networkInterface.netmask});
        }
        m_impossibleSources = discovery::ImpossibleSources(subnets);
        Listbox_IP_List->clear();
        repaint(); // the empty list shows before the first request goes out
        // Once the program quits, nothing more goes out.
        for (qsizetype i = 0; i < interfaces.size() && !m_quitting; ++i)
            UDP_send(interfaces.at(i));
    } while (m_scanPending && !m_quitting);
    m_scanSending = false;
}

void Window1::UDP_send(const platform::InterfaceAddress& networkInterface)
{
    const QList<discovery::SearchRequest>& requests = discovery::searchRequests();
    QUdpSocket* const sockets[] = {UDPSocket1, UDPSocket2, UDPSocket3};
    for (qsizetype i = 0; i < requests.size() && !m_quitting; ++i) {
        QUdpSocket* socket = sockets[i];
        const discovery::SearchRequest& request = requests.at(i);
        const auto takeWaiting = [this, socket] { takeAnswers(socket, -1); };
        if (platform::pointSearchSocket(*socket, networkInterface, request.port, ScanTimeToLive, takeWaiting))
            platform::sendSearchRequest(*socket, networkInterface, request.payload, request.port);
        m_sendWindowEnds = QDeadlineTimer(EventWindowMs, Qt::PreciseTimer);
        processEventsFor(EventWindowMs);
        m_sendWindowEnds = QDeadlineTimer(QDeadlineTimer::Forever);
    }
}

void Window1::UDPSocket1_DataAvailable(QUdpSocket* socket)
{
    // A slice at a time: Qt raises the event again while datagrams are waiting, and input,
    // timers and the scan's sends get their turn in between, however many answers come in.
    // A slice also ends with the events after a send (one datagram at least is read each
    // time, or Qt would not raise the event again).
    takeAnswers(socket, DatagramsPerEvent);
}

void Window1::takeAnswers(QUdpSocket* socket, int most)
{
    const QList<quint16> ownPorts{UDPSocket1->localPort(), UDPSocket2->localPort(), UDPSocket3->localPort()};
    QElapsedTimer slice;
    slice.start();
    for (int taken = 0; (most < 0
                         || (taken < most && slice.nsecsElapsed() < SliceNs
                             && (taken == 0 || !m_sendWindowEnds.hasExpired())))
                        && socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams();
         ++taken) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break; // the socket was closed or failed while reading
        const QHostAddress sender = datagram.senderAddress();
        // Our own broadcasts come back to our sockets bound to the wildcard address; an answer
        // from a source no device has would list a row that leads nowhere or to ourselves.
        if (m_impossibleSources.cannotBeDevice(sender)
            || discovery::isOwnRequest(sender, quint16(datagram.senderPort()), m_requestSources, ownPorts))
            continue;
        DecodeAnswerString(datagram.data(), sender.toString());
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
    auto* item = new QTreeWidgetItem;
    item->setText(0, ip);
    if (portText)
        item->setText(1, *portText);
    item->setText(2, unitText);

    // The MAC cells never hold the GUI thread up: they are filled now from what the list
    // already knows, or once a lookup on the lookup thread comes back.
    if (CheckBox_ShowMAC->isChecked())
        macCells->fillRow(item, CheckBox_ShowMACvendor->isChecked());
    Listbox_IP_List->addTopLevelItem(item);

    Delete_double_listed_IP_line();
}

void Window1::Delete_double_listed_IP_line()
{
    const int last = Listbox_IP_List->topLevelItemCount() - 1;
    if (last < 1)
        return;
    // Found through the index of rows by address, not by a walk: an answer costs the same
    // whether the list holds ten rows or twenty thousand.
    delete macCells->olderRowOf(Listbox_IP_List->topLevelItem(last));
}
