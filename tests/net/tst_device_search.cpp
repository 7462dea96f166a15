// The device search against simulated devices on test hosts, over real sockets, and the
// upkeep of the device list as answers come in.
#include "common/isolation.h"
#include "common/device_answers.h"
#include "common/device_simulator_client.h"
#include "common/vendor_fixture.h"
#include "common/test_hosts.h"
#include "main_window/mac_cells.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "windows/window_diagdata.h"
#include "platform/shell_command_runner.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <algorithm>

using testsupport::answerRule;
using testsupport::ArpTable;
using testsupport::cpuAnswer;
using testsupport::listRows;
using testsupport::loadVendorFile;
using testsupport::monotonicNs;
using testsupport::panelAnswer;
using testsupport::TestHost;
using Simulator = testsupport::DeviceSimulator;
using Received = testsupport::DeviceSimulator::Received;

namespace {

const QList<QPair<quint16, QByteArray>> expectedRequests{
    {9090, QByteArray("\x88\x40\x00", 3)},
    {8001, QByteArray("0 1 ")},
    {991, QByteArray("WhereAreYou.02")},
};

// Port and payload of each received datagram, in order of arrival.
QList<QPair<quint16, QByteArray>> requestsOf(const QList<Received>& rx)
{
    QList<QPair<quint16, QByteArray>> requests;
    for (const Received& r : rx)
        requests.append({quint16(r.port), r.payload});
    return requests;
}

// A made-up /24 routed whole to the loopback interface, so that a test can send from any of
// its addresses (a sender in 127/8 is no device); removed at the end.
class LoopbackBlock final
{
public:
    explicit LoopbackBlock(const QString& block)
        : m_route{QStringLiteral("local"), block, QStringLiteral("dev"), QStringLiteral("lo")}
    {
        m_made = testsupport::runTool(QStringLiteral("ip"), QStringList{QStringLiteral("route"), QStringLiteral("add")}
                                                                + m_route)
                 == 0;
    }
    ~LoopbackBlock()
    {
        if (m_made)
            testsupport::runTool(QStringLiteral("ip"), QStringList{QStringLiteral("route"), QStringLiteral("del")} + m_route);
    }
    Q_DISABLE_COPY_MOVE(LoopbackBlock)
    bool made() const { return m_made; }

private:
    QStringList m_route;
    bool m_made = false;
};

} // namespace

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }
    void init() { platform::setInterfaceSource(nullptr); }
    void cleanup()
    {
        platform::setInterfaceSource(nullptr);
        platform::ShellCommandRunner::setBackend(nullptr);
    }

    void requestsOnOneInterface();
    void requestsInterfaceByInterface_data();
    void requestsInterfaceByInterface();
    void noInterfaceSendsNothing();
    void unusableInterfaceSkipped();
    void onlyLoopbackEmptiesList();
    void answerListedBeforeNextRequest();
    void lateAnswerListed();
    void broadcastAnswerFromForeignSubnet_data();
    void broadcastAnswerFromForeignSubnet();
    void lateAnswerOnEarlierInterface_data();
    void lateAnswerOnEarlierInterface();
    void ownRequestsNeverListed();
    void requestLeavesThroughItsInterfaceOnly_data();
    void requestLeavesThroughItsInterfaceOnly();
    void answersReachEverySocket_data();
    void answersReachEverySocket();
    void severalDevicesLatestAnswerWins();
    void burstOfDatagrams();
    void portTakenFallsBack_data();
    void portTakenFallsBack();
    void lowPortRefusedFallsBack();
    void answersReadInSlices();
    void scanAskedForDuringScan_data();
    void scanAskedForDuringScan();
    void openingSendsOneScan();

    void answersDecodedWhileAMessageIsOpen();
    void answersFromImpossibleSourcesNotListed();
    void macOfDeviceThatNeverAsked_data();
    void macOfDeviceThatNeverAsked();
};

void TestDeviceSearch::requestsOnOneInterface()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {});

    Window1 w;
    w.DecodeAnswerString(cpuAnswer("Listed before"), host.hostAddress());
    qint64 emptiedAt = 0;
    const auto emptied = [&] {
        if (w.Listbox_IP_List->topLevelItemCount() == 0 && emptiedAt == 0)
            emptiedAt = monotonicNs();
    };
    QObject watcher; // gone before the window, whose list empties itself on the way out
    connect(w.Listbox_IP_List->model(), &QAbstractItemModel::modelReset, &watcher, emptied);
    connect(w.Listbox_IP_List->model(), &QAbstractItemModel::rowsRemoved, &watcher, emptied);
    w.UDP_send_main();
    QVERIFY(sim.sync());
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 0);

    const QList<Received> rx = sim.received();
    QCOMPARE(rx.size(), 3);
    QVERIFY(emptiedAt != 0);
    QVERIFY2(emptiedAt < rx.at(0).t, "the list was emptied only after the first request");
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rx.at(i).port, int(expectedRequests.at(i).first));
        QCOMPARE(rx.at(i).payload, expectedRequests.at(i).second);
        QCOMPARE(rx.at(i).destination, QStringLiteral("255.255.255.255"));
        QCOMPARE(rx.at(i).source, host.localAddress());
        QCOMPARE(rx.at(i).sourcePort, int(expectedRequests.at(i).first));
        QCOMPARE(rx.at(i).ttl, 32);
    }
    // About 50 ms of event processing after each send.
    QVERIFY(rx.at(1).t - rx.at(0).t >= 40'000'000);
    QVERIFY(rx.at(2).t - rx.at(1).t >= 40'000'000);
}

void TestDeviceSearch::requestsInterfaceByInterface_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::newRow("system order") << false;
    QTest::newRow("reversed order") << true;
}

void TestDeviceSearch::requestsInterfaceByInterface()
{
    QFETCH(bool, reversed);
    TestHost host1(1);
    TestHost host2(2);
    START_HOST(host1);
    START_HOST(host2);
    Simulator sim1;
    Simulator sim2;
    START_SIMULATOR(sim1, host1, {});
    START_SIMULATOR(sim2, host2, {});

    if (reversed) {
        QList<platform::InterfaceAddress> list = platform::ownIPv4Interfaces();
        std::reverse(list.begin(), list.end());
        platform::setInterfaceSource([list] { return list; });
    }
    QStringList order;
    for (const platform::InterfaceAddress& a : platform::ownIPv4Interfaces())
        order << a.addressText();
    QStringList sorted = order;
    sorted.sort();
    QCOMPARE(sorted, (QStringList{host1.localAddress(), host2.localAddress()}));

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim1.sync());
    QVERIFY(sim2.sync());

    QList<Received> first = sim1.received();
    QList<Received> second = sim2.received();
    if (order.first() == host2.localAddress())
        std::swap(first, second);
    QCOMPARE(first.size(), 3);
    QCOMPARE(second.size(), 3);
    const QString firstAddress = order.at(0);
    const QString secondAddress = order.at(1);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(first.at(i).port, int(expectedRequests.at(i).first));
        QCOMPARE(first.at(i).payload, expectedRequests.at(i).second);
        QCOMPARE(first.at(i).source, firstAddress);
        QCOMPARE(second.at(i).port, int(expectedRequests.at(i).first));
        QCOMPARE(second.at(i).payload, expectedRequests.at(i).second);
        QCOMPARE(second.at(i).source, secondAddress);
    }
    QVERIFY2(first.last().t < second.first().t, "the second interface began before the first one ended");
}

void TestDeviceSearch::noInterfaceSendsNothing()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {});
    platform::setInterfaceSource([] { return QList<platform::InterfaceAddress>{}; });

    Window1 w;
    w.DecodeAnswerString(cpuAnswer("Old"), QStringLiteral("198.18.1.99"));
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 1);
    w.UDP_send_main();
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 0);
    QVERIFY(sim.sync());
    QCOMPARE(sim.received().size(), 0);
}

void TestDeviceSearch::unusableInterfaceSkipped()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {answerRule(991, cpuAnswer("Found"))});

    // An address this machine does not have (gone since the list was made): the sockets
    // cannot bind to it, and nothing may go out through some other interface instead.
    QList<platform::InterfaceAddress> list = platform::ownIPv4Interfaces();
    QCOMPARE(list.size(), 1);
    platform::InterfaceAddress gone = list.first();
    gone.address = QHostAddress(QStringLiteral("198.18.200.1"));
    list.prepend(gone);
    platform::setInterfaceSource([list] { return list; });

    // A default route through the test link: a datagram sent without a binding would find
    // its way out there. The route goes with the link.
    QCOMPARE(testsupport::runTool(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("add"),
                                                         QStringLiteral("default"), QStringLiteral("dev"),
                                                         host.localInterface()}),
             0);

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim.sync());
    const QList<Received> rx = sim.received();
    QCOMPARE(rx.size(), 3);
    for (const Received& r : rx)
        QCOMPARE(r.source, host.localAddress());
    QTRY_COMPARE(listRows(w.Listbox_IP_List), QStringList{host.hostAddress() + "|8080|Found, mode=RUN, DHCP=on"});
}

void TestDeviceSearch::onlyLoopbackEmptiesList()
{
    QVERIFY(platform::ownIPv4Interfaces().isEmpty());
    Window1 w;
    w.DecodeAnswerString(cpuAnswer("Old"), QStringLiteral("198.18.1.99"));
    w.UDP_send_main();
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 0);
}

void TestDeviceSearch::answerListedBeforeNextRequest()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {answerRule(9090, cpuAnswer("Early"), QStringLiteral("delay=20"))});

    Window1 w;
    qint64 rowTime = 0;
    QObject watcher;
    connect(w.Listbox_IP_List->model(), &QAbstractItemModel::rowsInserted, &watcher, [&] { rowTime = monotonicNs(); });
    w.UDP_send_main();
    QVERIFY(sim.sync());

    QCOMPARE(listRows(w.Listbox_IP_List), QStringList{host.hostAddress() + "|8080|Early, mode=RUN, DHCP=on"});
    const QList<Received> rx = sim.received();
    QCOMPARE(rx.size(), 3);
    const QList<qint64> sent = sim.sentTimes();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first() - rx.at(0).t >= 20'000'000);
    QVERIFY(rowTime > sent.first());
    QVERIFY2(rowTime < rx.at(1).t, "the answer was listed only after the next request went out");
}

void TestDeviceSearch::lateAnswerListed()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {answerRule(991, panelAnswer(84, "UN30"), QStringLiteral("delay=2000"))});

    Window1 w;
    w.UDP_send_main();
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.Listbox_IP_List->topLevelItemCount(), 1, 8000);
    QCOMPARE(listRows(w.Listbox_IP_List),
             QStringList{host.hostAddress() + "||HMI device class HM510/HM513 (WinCE)"});
}

// A device outside the PC's subnets can only answer to the limited broadcast address.
void TestDeviceSearch::broadcastAnswerFromForeignSubnet_data()
{
    QTest::addColumn<int>("trigger");
    QTest::newRow("9090") << 9090;
    QTest::newRow("8001") << 8001;
    QTest::newRow("991") << 991;
}

void TestDeviceSearch::broadcastAnswerFromForeignSubnet()
{
    QFETCH(int, trigger);
    TestHost host(1);
    START_HOST(host);
    const QString foreign = QStringLiteral("172.31.9.9");
    QVERIFY(host.addHostAddress(foreign + "/24"));
    QCOMPARE(host.exec({QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"),
                        QStringLiteral("dev"), host.hostInterface()}),
             0);
    Simulator sim;
    START_SIMULATOR(sim, host,
                    {answerRule(trigger, cpuAnswer("Foreign", 9094), "from=" + foreign + ",dst=255.255.255.255")});

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim.sync());
    QTRY_COMPARE(sim.sentTimes().size(), 1);
    QTRY_COMPARE(listRows(w.Listbox_IP_List), QStringList{foreign + "|9094|Foreign, mode=RUN, DHCP=on"});
}

// An answer that comes long after the requests of its interface, when the scan has gone on to
// other interfaces or has ended.
void TestDeviceSearch::lateAnswerOnEarlierInterface_data()
{
    QTest::addColumn<int>("answering"); // 0: the first interface of the scan, 1: the last
    QTest::addColumn<int>("trigger");
    QTest::newRow("first interface, 8001") << 0 << 8001;
    QTest::newRow("first interface, 9090") << 0 << 9090;
    QTest::newRow("first interface, 991") << 0 << 991;
    QTest::newRow("last interface, 8001") << 1 << 8001;
}

void TestDeviceSearch::lateAnswerOnEarlierInterface()
{
    QFETCH(int, answering);
    QFETCH(int, trigger);
    TestHost host1(1);
    TestHost host2(2);
    START_HOST(host1);
    START_HOST(host2);
    TestHost& device = answering == 0 ? host1 : host2;
    Simulator sim;
    START_SIMULATOR(sim, device, {answerRule(trigger, panelAnswer(84, "UN30"), QStringLiteral("delay=2500"))});

    // host1's link first, host2's last.
    QList<platform::InterfaceAddress> list = platform::ownIPv4Interfaces();
    QCOMPARE(list.size(), 2);
    if (list.first().addressText() != host1.localAddress())
        std::reverse(list.begin(), list.end());
    platform::setInterfaceSource([list] { return list; });

    Window1 w;
    w.UDP_send_main();
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(sim.sentTimes().size(), 1, 10000);
    QTRY_COMPARE(listRows(w.Listbox_IP_List),
                 QStringList{device.hostAddress() + "||HMI device class HM510/HM513 (WinCE)"});
}

// Opening the main window ends with the first scan, and only one.
void TestDeviceSearch::openingSendsOneScan()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {answerRule(8001, panelAnswer(84, "UN31"))});

    QStringList messages; // the vendor file is not in the test's working directory
    platform::setMessageHook([&messages](const QString& text) { messages << text; });
    Window1* w = Window1::Instance();
    platform::setMessageHook(nullptr);

    QVERIFY(sim.sync());
    QCOMPARE(requestsOf(sim.received()), expectedRequests);
    QTRY_COMPARE(listRows(w->Listbox_IP_List),
                 QStringList{host.hostAddress() + "||HMI device class HM504/HM507 (WinCE)"});

    delete Window_DiagData::Instance();
    delete w;
}

void TestDeviceSearch::ownRequestsNeverListed()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {});

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim.sync());
    QCOMPARE(sim.received().size(), 3);
    // What came back to our own sockets has been read, and listed nothing.
    QTRY_VERIFY(!w.UDPSocket1->hasPendingDatagrams() && !w.UDPSocket2->hasPendingDatagrams()
                && !w.UDPSocket3->hasPendingDatagrams());
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 0);
    // Still bound, so answers keep coming in after the scan.
    QCOMPARE(w.UDPSocket1->state(), QAbstractSocket::BoundState);
    QCOMPARE(w.UDPSocket2->state(), QAbstractSocket::BoundState);
    QCOMPARE(w.UDPSocket3->state(), QAbstractSocket::BoundState);

    // From our address and the port of one of our search sockets, a datagram is ours, whatever
    // it holds; from another port of the same address it is not. They reach the socket in this
    // order, the marker last.
    const QHostAddress local(host.localAddress());
    const quint16 to = w.UDPSocket2->localPort();
    QUdpSocket other;
    QVERIFY(other.bind(local, 0));
    const LoopbackBlock block(QStringLiteral("198.18.77.0/24"));
    QVERIFY(block.made());
    QUdpSocket marker;
    QVERIFY(marker.bind(QHostAddress(QStringLiteral("198.18.77.5")), 0));
    QCOMPARE(other.writeDatagram(cpuAnswer("Other"), local, to), 37);
    QCOMPARE(w.UDPSocket1->writeDatagram(cpuAnswer("Own"), local, to), 35);
    QCOMPARE(marker.writeDatagram(cpuAnswer("Marker"), local, to), 38);
    QTRY_COMPARE(w.Listbox_IP_List->findItems(QStringLiteral("198.18.77.5"), Qt::MatchExactly).size(), 1);
    QCOMPARE(listRows(w.Listbox_IP_List), (QStringList{host.localAddress() + "|8080|Other, mode=RUN, DHCP=on",
                                                       "198.18.77.5|8080|Marker, mode=RUN, DHCP=on"}));
}

// The request leaves through the interface it is sent on, whatever the routes say.
void TestDeviceSearch::requestLeavesThroughItsInterfaceOnly_data()
{
    QTest::addColumn<int>("chosen");
    QTest::newRow("first link, default route on the second") << 0;
    QTest::newRow("second link, default route on the first") << 1;
}

void TestDeviceSearch::requestLeavesThroughItsInterfaceOnly()
{
    QFETCH(int, chosen);
    TestHost host1(1);
    TestHost host2(2);
    START_HOST(host1);
    START_HOST(host2);
    Simulator sim1;
    Simulator sim2;
    START_SIMULATOR(sim1, host1, {});
    START_SIMULATOR(sim2, host2, {});
    TestHost& used = chosen == 0 ? host1 : host2;
    TestHost& unused = chosen == 0 ? host2 : host1;
    QCOMPARE(testsupport::runTool(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("add"),
                                                         QStringLiteral("default"), QStringLiteral("dev"),
                                                         unused.localInterface()}),
             0);
    QList<platform::InterfaceAddress> list;
    for (const platform::InterfaceAddress& a : platform::ownIPv4Interfaces()) {
        if (a.addressText() == used.localAddress())
            list.append(a);
    }
    QCOMPARE(list.size(), 1);
    platform::setInterfaceSource([list] { return list; });

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim1.sync());
    QVERIFY(sim2.sync());
    const QList<Received> rx = (chosen == 0 ? sim1 : sim2).received();
    QCOMPARE(requestsOf(rx), expectedRequests);
    for (const Received& r : rx)
        QCOMPARE(r.source, used.localAddress());
    QCOMPARE((chosen == 0 ? sim2 : sim1).received().size(), 0);
}

void TestDeviceSearch::answersReachEverySocket_data()
{
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("to"); // -1: back to where the request came from
    QTest::addColumn<int>("delay");
    QTest::newRow("9090 back") << 9090 << -1 << 0;
    QTest::newRow("8001 back") << 8001 << -1 << 0;
    QTest::newRow("991 back") << 991 << -1 << 0;
    // Late enough for the 991 socket to be bound already.
    QTest::newRow("8001 answered on the 991 socket") << 8001 << 991 << 80;
    QTest::newRow("991 answered on the 9090 socket") << 991 << 9090 << 0;
}

void TestDeviceSearch::answersReachEverySocket()
{
    QFETCH(int, trigger);
    QFETCH(int, to);
    QFETCH(int, delay);
    TestHost host(1);
    START_HOST(host);
    QString options = QStringLiteral("delay=%1").arg(delay);
    if (to >= 0)
        options += QStringLiteral(",to=%1").arg(to);
    Simulator sim;
    START_SIMULATOR(sim, host, {answerRule(trigger, cpuAnswer("Cpu", 9094), options)});

    Window1 w;
    w.UDP_send_main();
    QTRY_COMPARE(listRows(w.Listbox_IP_List), QStringList{host.hostAddress() + "|9094|Cpu, mode=RUN, DHCP=on"});
}

void TestDeviceSearch::severalDevicesLatestAnswerWins()
{
    TestHost host(1);
    START_HOST(host);
    const QString a = host.hostAddress();
    const QString b = host.subnet() + ".7";
    const QString c = host.subnet() + ".8";
    QVERIFY(host.addHostAddress(b + "/24"));
    QVERIFY(host.addHostAddress(c + "/24"));

    QByteArray web(130, 'x');
    web.replace(0, 6, "WEB01 ");
    Simulator sim;
    START_SIMULATOR(sim, host,
                    {
                        answerRule(9090, cpuAnswer("First"), {}),
                        answerRule(9090, panelAnswer(84, "UN31"), "from=" + b),
                        answerRule(8001, panelAnswer(406, {}), "from=" + c),
                        answerRule(8001, web, "delay=10"),
                        answerRule(991, panelAnswer(148, "un65"), "from=" + b),
                    });

    Window1 w;
    w.DecodeAnswerString(cpuAnswer("Before the scan"), host.subnet() + ".50");
    w.UDP_send_main();
    QVERIFY(sim.sync());
    QTRY_COMPARE(sim.sentTimes().size(), 5);
    QTRY_COMPARE(listRows(w.Listbox_IP_List),
                 (QStringList{c + "|| ", a + "||FPWEB2, ID=WEB01, Project=",
                              b + "||HMI device class HMx707/HMx710/HMx715/HMx721"}));
}

void TestDeviceSearch::burstOfDatagrams()
{
    TestHost host(1);
    START_HOST(host);
    QStringList answers{answerRule(9090, QByteArray()), answerRule(9090, QByteArray("0 1 "))};
    QStringList expected;
    for (int n = 10; n < 16; ++n) {
        const QString address = host.subnet() + "." + QString::number(n);
        QVERIFY(host.addHostAddress(address + "/24"));
        answers << answerRule(9090, cpuAnswer("Unit" + QByteArray::number(n), quint16(n)), "from=" + address);
        expected << address + "|" + QString::number(n) + "|Unit" + QString::number(n) + ", mode=RUN, DHCP=on";
    }
    Simulator sim;
    START_SIMULATOR(sim, host, {answers});

    Window1 w;
    w.UDP_send_main();
    QTRY_COMPARE(listRows(w.Listbox_IP_List), expected);
}

void TestDeviceSearch::portTakenFallsBack_data()
{
    QTest::addColumn<int>("held");
    QTest::newRow("9090 taken") << 0;
    QTest::newRow("8001 taken") << 1;
    QTest::newRow("991 taken") << 2;
}

void TestDeviceSearch::portTakenFallsBack()
{
    QFETCH(int, held);
    TestHost host(1);
    START_HOST(host);
    const quint16 heldPort = expectedRequests.at(held).first;
    Simulator sim;
    START_SIMULATOR(sim, host, {answerRule(heldPort, cpuAnswer("Answered"))});

    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(host.localAddress()), heldPort, QAbstractSocket::DontShareAddress));

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim.sync());
    const QList<Received> rx = sim.received();
    QCOMPARE(rx.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rx.at(i).port, int(expectedRequests.at(i).first));
        QCOMPARE(rx.at(i).payload, expectedRequests.at(i).second);
        if (i == held) {
            QVERIFY(rx.at(i).sourcePort != heldPort);
            QVERIFY(rx.at(i).sourcePort != 0);
        } else {
            QCOMPARE(rx.at(i).sourcePort, int(expectedRequests.at(i).first));
        }
    }
    QTRY_COMPARE(listRows(w.Listbox_IP_List), QStringList{host.hostAddress() + "|8080|Answered, mode=RUN, DHCP=on"});
    QVERIFY(!holder.hasPendingDatagrams());
}

// Without the privilege to bind ports below 1024, the 991 request leaves from another port
// and its answer comes back there. ctest runs this a second time as
// net_tst_device_search_unprivileged, with that privilege dropped.
void TestDeviceSearch::lowPortRefusedFallsBack()
{
    {
        QUdpSocket probe;
        if (probe.bind(QHostAddress::AnyIPv4, 991, QAbstractSocket::DontShareAddress)) {
            if (qEnvironmentVariable("QUELMAR_LOW_PORTS_REFUSED") == QLatin1String("1"))
                QFAIL("port 991 could be bound: the privilege to bind low ports was not dropped");
            QSKIP("this process may bind port 991");
        }
        QCOMPARE(probe.error(), QAbstractSocket::SocketAccessError);
    }
    TestHost host(1);
    START_HOST(host);
    // The device side may bind low ports: the simulator listens on 991.
    QCOMPARE(host.exec({QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("echo 0 > /proc/sys/net/ipv4/ip_unprivileged_port_start")}),
             0);
    Simulator sim;
    START_SIMULATOR(sim, host, {answerRule(991, cpuAnswer("Unprivileged"))});

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim.sync());
    const QList<Received> rx = sim.received();
    QCOMPARE(requestsOf(rx), expectedRequests);
    QCOMPARE(rx.at(0).sourcePort, 9090);
    QCOMPARE(rx.at(1).sourcePort, 8001);
    QVERIFY(rx.at(2).sourcePort != 991);
    QVERIFY(rx.at(2).sourcePort != 0);
    QCOMPARE(rx.at(2).sourcePort, int(w.UDPSocket3->localPort()));
    QTRY_COMPARE(listRows(w.Listbox_IP_List), QStringList{host.hostAddress() + "|8080|Unprivileged, mode=RUN, DHCP=on"});
}

// A flood of datagrams is read a slice at a time, with the event loop running in between.
void TestDeviceSearch::answersReadInSlices()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {});

    Window1 w;
    w.UDP_send_main();
    QVERIFY(sim.sync());
    QTRY_VERIFY(!w.UDPSocket1->hasPendingDatagrams());

    // The answers wait in the socket before the event loop sees any of them.
    constexpr int Count = 100;
    // Sent from this machine's own address (a device program here may answer from it).
    const QHostAddress local(host.localAddress());
    QUdpSocket sender;
    QVERIFY(sender.bind(local, 0));
    for (int i = 0; i < Count; ++i) {
        const QByteArray answer = cpuAnswer("Unit" + QByteArray::number(i));
        QCOMPARE(sender.writeDatagram(answer, local, w.UDPSocket1->localPort()), answer.size());
    }
    int decoded = 0;
    QObject watcher;
    connect(w.Listbox_IP_List->model(), &QAbstractItemModel::rowsInserted, &watcher, [&] { ++decoded; });
    // A timer that runs whenever the event loop does notes how far the reading has come.
    QList<int> seen;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, &watcher, [&] { seen.append(decoded); });
    tick.start();
    QTRY_COMPARE(decoded, Count);
    tick.stop();
    QVERIFY2(std::any_of(seen.cbegin(), seen.cend(), [](int n) { return n > 0 && n < Count; }),
             "the event loop did not run while the waiting datagrams were read");
    // One address, so one row: the last answer's.
    QCOMPARE(listRows(w.Listbox_IP_List), QStringList{host.localAddress() + "|8080|Unit99, mode=RUN, DHCP=on"});
}

void TestDeviceSearch::scanAskedForDuringScan_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Scan button") << "button";
    QTest::newRow("direct call") << "call";
    QTest::newRow("three requests") << "three";
}

void TestDeviceSearch::scanAskedForDuringScan()
{
    QFETCH(QString, how);
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {});

    Window1 w;
    int asked = 0;
    QTimer::singleShot(10, &w, [&] {
        ++asked;
        if (how == "button") {
            w.BevelButton_Scan->click();
        } else if (how == "call") {
            w.UDP_send_main();
        } else {
            w.UDP_send_main();
            w.BevelButton_Scan->click();
            w.UDP_send_main();
        }
    });
    w.UDP_send_main();
    QCOMPARE(asked, 1);
    QVERIFY(sim.sync());

    // The second scan follows the first; it is neither nested inside it nor repeated.
    const QList<Received> rx = sim.received();
    QCOMPARE(rx.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(rx.at(i).port, int(expectedRequests.at(i % 3).first));
        if (i > 0)
            QVERIFY(rx.at(i).t > rx.at(i - 1).t);
    }

    // Nothing is left pending: the next scan is one scan.
    sim.clear();
    w.UDP_send_main();
    QVERIFY(sim.sync());
    QCOMPARE(sim.received().size(), 3);
}

// A MAC lookup can show a message box, and answers are decoded while it is open: every address
// still ends up once, with the latest answer's row and its own MAC and vendor.
void TestDeviceSearch::answersDecodedWhileAMessageIsOpen()
{
    const QString a = QStringLiteral("198.18.1.2");
    const QString b = QStringLiteral("198.18.1.3");
    int arpRuns = 0;
    platform::ShellCommandRunner::setBackend([&](const QString& line, int) {
        platform::CommandResult r;
        if (line.trimmed() == QLatin1String("arp -a")) {
            r.output = ArpTable;
            r.errorCode = ++arpRuns == 1 ? 5 : 0; // the first reading fails, the table is there all the same
        }
        return r;
    });

    Window1 w;
    QVERIFY(loadVendorFile(w));
    w.CheckBox_ShowMAC->setChecked(true);
    w.CheckBox_ShowMACvendor->setChecked(true);
    QCOMPARE(w.Listbox_IP_List->columnCount(), 5);
    w.Listbox_IP_List->clear();
    QTRY_VERIFY(w.macCells->settled());
    arpRuns = 0;

    const auto rows = [&w] {
        QStringList texts;
        for (int i = 0; i < w.Listbox_IP_List->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w.Listbox_IP_List->topLevelItem(i);
            texts << item->text(0) + "|" + item->text(2) + "|" + item->text(3) + "|" + item->text(4);
        }
        return texts;
    };
    QStringList messages;
    QStringList rowsWhileOpen;
    platform::setMessageHook([&](const QString& text) {
        messages << text;
        // The reading that failed has filled its row before the box opened.
        rowsWhileOpen = rows();
        // While the box is open, another device answers, and then the first one once more.
        w.DecodeAnswerString(cpuAnswer("Other"), b);
        w.DecodeAnswerString(panelAnswer(406, {}), a);
    });
    w.DecodeAnswerString(cpuAnswer("First"), a);
    QTRY_VERIFY(!messages.isEmpty() && w.macCells->settled());
    platform::setMessageHook(nullptr);

    QCOMPARE(messages, QStringList{QStringLiteral("Error in shell_cmd = 'arp -a '5")});
    QCOMPARE(rowsWhileOpen, QStringList{a + "|First, mode=RUN, DHCP=on|02-AA-BB-CC-DD-EE|Example Devices"});
    QCOMPARE(rows(), (QStringList{b + "|Other, mode=RUN, DHCP=on|02-CC-DD-00-11-22|Other Devices",
                                  a + "| |02-AA-BB-CC-DD-EE|Example Devices"}));
    // a's second answer took the MAC its first reading found; b was read once.
    QCOMPARE(arpRuns, 2);
}

// Answers from the network or the broadcast address of a subnet the scan sends on, and from
// the loopback block, are not listed; the answers of a device and of a device program on this
// machine (from its own address) that come after them are. The scan's
// interface is the loopback one with a made-up /24 that is routed to it whole, so that the test
// can send from any address of it.
void TestDeviceSearch::answersFromImpossibleSourcesNotListed()
{
    QNetworkInterface loopback;
    for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces()) {
        if (candidate.flags().testFlag(QNetworkInterface::IsLoopBack))
            loopback = candidate;
    }
    QVERIFY(loopback.isValid());
    const LoopbackBlock block(QStringLiteral("198.18.77.0/24"));
    QVERIFY(block.made());
    platform::setInterfaceSource([loopback] {
        return QList<platform::InterfaceAddress>{
            {loopback, QHostAddress(QStringLiteral("198.18.77.1")), QHostAddress(QStringLiteral("255.255.255.0"))}};
    });

    Window1 w;
    w.UDP_send_main();
    const quint16 port = w.UDPSocket1->localPort();
    QVERIFY(port != 0);
    for (const char* source : {"198.18.77.0", "198.18.77.255", "127.0.0.1", "127.1.2.7", "198.18.77.1", "198.18.77.7"}) {
        QUdpSocket device;
        QVERIFY2(device.bind(QHostAddress(QLatin1String(source)), 0), source);
        QCOMPARE(device.writeDatagram(cpuAnswer(QByteArray("From ") + source), QHostAddress::LocalHost, port),
                 qint64(cpuAnswer(QByteArray("From ") + source).size()));
    }
    // One socket reads its datagrams in order: once the last is listed, the others were read.
    QTRY_COMPARE(listRows(w.Listbox_IP_List),
                 (QStringList{QStringLiteral("198.18.77.1|8080|From 198.18.77.1, mode=RUN, DHCP=on"),
                              QStringLiteral("198.18.77.7|8080|From 198.18.77.7, mode=RUN, DHCP=on")}));
}

// A device that answers without asking for our address (it keeps an entry for us for good)
// leaves the system without its MAC when its answer comes, and its ARP reply comes late, or
// never. With "Show MAC" its cells fill once its ping has been answered, without another
// answer; one that never replies keeps empty cells, and nothing is said.
void TestDeviceSearch::macOfDeviceThatNeverAsked_data()
{
    QTest::addColumn<int>("arpReplyMs");
    QTest::newRow("ARP reply after 5 ms") << 5;
    QTest::newRow("ARP reply after 300 ms") << 300;
    QTest::newRow("no ARP reply") << -1;
}

void TestDeviceSearch::macOfDeviceThatNeverAsked()
{
    QFETCH(int, arpReplyMs);
    TestHost host(1);
    START_HOST(host);
    const auto neighbour = [](const QString& ns, const QStringList& args) {
        QString output;
        const int status = testsupport::runTool(QStringLiteral("ip"),
                                                (ns.isEmpty() ? QStringList() : QStringList{QStringLiteral("-n"), ns})
                                                    + QStringList{QStringLiteral("neigh")} + args,
                                                &output);
        if (status != 0)
            qWarning("ip neigh %s: %s", qPrintable(args.join(u' ')), qPrintable(output));
        return status;
    };
    QCOMPARE(neighbour(host.namespaceName(), {QStringLiteral("replace"), host.localAddress(), QStringLiteral("lladdr"),
                                              host.localMac(), QStringLiteral("nud"), QStringLiteral("permanent"),
                                              QStringLiteral("dev"), host.hostInterface()}),
             0);
    // Our side knows the device only while the simulator's link is proven.
    QCOMPARE(neighbour({}, {QStringLiteral("replace"), host.hostAddress(), QStringLiteral("lladdr"), host.hostMac(),
                            QStringLiteral("nud"), QStringLiteral("permanent"), QStringLiteral("dev"),
                            host.localInterface()}),
             0);
    Simulator sim;
    sim.setArpReply(arpReplyMs);
    START_SIMULATOR(sim, host, {answerRule(9090, cpuAnswer("Quiet"))});
    QCOMPARE(neighbour({}, {QStringLiteral("del"), host.hostAddress(), QStringLiteral("dev"), host.localInterface()}), 0);
    sim.clear();

    QStringList messages;
    platform::setMessageHook([&messages](const QString& text) { messages << text; });
    const auto resetHook = qScopeGuard([] { platform::setMessageHook(nullptr); });
    Window1 w;
    w.CheckBox_ShowMAC->setChecked(true); // scans, and returns once the scan has been sent
    QElapsedTimer scanned;
    scanned.start();
    QTRY_COMPARE(w.Listbox_IP_List->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = w.Listbox_IP_List->topLevelItem(0);
    QCOMPARE(row->text(0), host.hostAddress());
    if (arpReplyMs >= 0) {
        const QString mac = host.hostMac().toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
        QTRY_COMPARE_WITH_TIMEOUT(row->text(3), mac, 10000);
        qInfo("MAC shown %lld ms after the scan was sent", qint64(scanned.elapsed()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(w.macCells->settled(), 10000);
    if (arpReplyMs < 0)
        QCOMPARE(row->text(3), QString());
    // The device answered once: no later answer filled the row.
    QCOMPARE(sim.sent().size(), 1);
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 1);
    QCOMPARE(messages, QStringList());
}

QTEST_MAIN(TestDeviceSearch)
#include "tst_device_search.moc"
