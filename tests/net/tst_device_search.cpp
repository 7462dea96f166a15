// The device search against simulated devices on test hosts, over real sockets.
#include "common/device_answers.h"
#include "common/device_simulator_client.h"
#include "common/isolation.h"
#include "common/test_hosts.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "windows/window_diagdata.h"
#include "platform/shell_command_runner.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <algorithm>

using testsupport::answerRule;
using testsupport::cpuAnswer;
using testsupport::listRows;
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

} // namespace

#define START_HOST(host)                                                                                  \
    do {                                                                                                  \
        QString error_;                                                                                   \
        QVERIFY2((host).start(&error_), qPrintable(error_));                                             \
    } while (false)

// The answers are given as a braced list.
#define START_SIMULATOR(sim, host, ...)                                                                   \
    do {                                                                                                  \
        QString error_;                                                                                   \
        const QStringList answers_ __VA_ARGS__;                                                           \
        QVERIFY2((sim).start((host), answers_, &error_), qPrintable(error_));                            \
    } while (false)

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
    void ownRequestsNeverComeBack();
    void answersReachEverySocket_data();
    void answersReachEverySocket();
    void severalDevicesLatestAnswerWins();
    void burstOfDatagrams();
    void portTakenFallsBack_data();
    void portTakenFallsBack();
    void scanAskedForDuringScan_data();
    void scanAskedForDuringScan();
    void openingSendsOneScan();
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

void TestDeviceSearch::ownRequestsNeverComeBack()
{
    TestHost host(1);
    START_HOST(host);
    Simulator sim;
    START_SIMULATOR(sim, host, {});

    Window1 w;
    QSignalSpy spy1(w.UDPSocket1, &QUdpSocket::readyRead);
    QSignalSpy spy2(w.UDPSocket2, &QUdpSocket::readyRead);
    QSignalSpy spy3(w.UDPSocket3, &QUdpSocket::readyRead);
    w.UDP_send_main();
    QVERIFY(sim.sync());
    QCOMPARE(sim.received().size(), 3);
    QCoreApplication::processEvents();
    QCOMPARE(spy1.count() + spy2.count() + spy3.count(), 0);
    QVERIFY(!w.UDPSocket1->hasPendingDatagrams());
    QVERIFY(!w.UDPSocket2->hasPendingDatagrams());
    QVERIFY(!w.UDPSocket3->hasPendingDatagrams());
    // Still bound, so answers keep coming in after the scan.
    QCOMPARE(w.UDPSocket1->state(), QAbstractSocket::BoundState);
    QCOMPARE(w.UDPSocket2->state(), QAbstractSocket::BoundState);
    QCOMPARE(w.UDPSocket3->state(), QAbstractSocket::BoundState);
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

QTEST_MAIN(TestDeviceSearch)
#include "tst_device_search.moc"
