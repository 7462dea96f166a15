/*
 * Checks the discovery module's fixed search requests and its two sender filters: isOwnRequest,
 * which decides whether a datagram came from one of this program's own sockets, and
 * ImpossibleSources, which decides whether a sender address can belong to no device. Each _data
 * function pairs with a body that builds the inputs once and compares one result per row.
 * impossibleSource runs every row twice, once with subnets and once with none, so the rows also
 * fix which answers come only from subnet ends.
 */
#include "discovery/search_requests.h"

#include <QTest>

class TestSearchRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsInSendingOrder()
    {
        const auto& requests = discovery::searchRequests();
        // The list order is the sending order, so each index is checked along with its port and
        // payload.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).port, quint16(9090));
        QCOMPARE(requests.at(0).payload, QByteArray::fromHex("884000"));
        QCOMPARE(requests.at(1).port, quint16(8001));
        QCOMPARE(requests.at(1).payload, QByteArray::fromHex("30203120"));
        QCOMPARE(requests.at(2).port, quint16(991));
        QCOMPARE(requests.at(2).payload, QByteArray::fromHex("5768657265417265596f752e3032"));
    }

    void ownRequest_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("senderPort");
        QTest::addColumn<bool>("own");
        // A sender is own only when its address is in the address list and its port is in the port
        // list; the rows change one of the two at a time.
        QTest::newRow("our address, our 9090 socket") << "198.18.1.1" << 9090 << true;
        QTest::newRow("our second address, our fallback port") << "198.18.3.7" << 40001 << true;
        // The IPv4-mapped IPv6 form must match as its plain IPv4 address.
        QTest::newRow("our address mapped to IPv6") << "::ffff:198.18.1.1" << 8001 << true;
        QTest::newRow("a device answering from a search port") << "198.18.1.2" << 9090 << false;
        QTest::newRow("our address, another program's port") << "198.18.1.1" << 5000 << false;
        // 991 is not in the port list below, so a listed address alone is not enough.
        QTest::newRow("our address, the port of no socket") << "198.18.1.1" << 991 << false;
        // The port list holds 0 for an unbound socket, yet a sender with port 0 must still not
        // count as own.
        QTest::newRow("port 0") << "198.18.1.1" << 0 << false;
    }

    void ownRequest()
    {
        QFETCH(QString, sender);
        QFETCH(int, senderPort);
        QFETCH(bool, own);
        const QList<QHostAddress> addresses{QHostAddress(QStringLiteral("198.18.1.1")),
                                            QHostAddress(QStringLiteral("198.18.3.7"))};
        // 991 could not be bound: that socket has a port of the system's choice; a socket not
        // bound yet has port 0.
        const QList<quint16> ports{9090, 8001, 40001, 0};
        QCOMPARE(discovery::isOwnRequest(QHostAddress(sender), quint16(senderPort), addresses, ports), own);
    }

    void impossibleSource_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("impossible");
        // Always, whatever the subnets.
        QTest::newRow("unspecified") << "0.0.0.0" << true;
        QTest::newRow("unspecified mapped to IPv6") << "::ffff:0.0.0.0" << true;
        QTest::newRow("limited broadcast") << "255.255.255.255" << true;
        QTest::newRow("multicast, first") << "224.0.0.0" << true;
        QTest::newRow("multicast, mDNS") << "224.0.0.251" << true;
        QTest::newRow("multicast, last") << "239.255.255.255" << true;
        // The subnets' ends: 198.18.1.1/24, 10.20.0.9/16, 172.16.5.77/27.
        QTest::newRow("network of a /24") << "198.18.1.0" << true;
        QTest::newRow("broadcast of a /24") << "198.18.1.255" << true;
        QTest::newRow("network of a /16") << "10.20.0.0" << true;
        QTest::newRow("broadcast of a /16") << "10.20.255.255" << true;
        QTest::newRow("network of a /27") << "172.16.5.64" << true;
        QTest::newRow("broadcast of a /27") << "172.16.5.95" << true;
        QTest::newRow("broadcast of a /24, mapped to IPv6") << "::ffff:198.18.1.255" << true;
        // Devices.
        QTest::newRow("host of a /24") << "198.18.1.2" << false;
        QTest::newRow("first host of a /24") << "198.18.1.1" << false;
        QTest::newRow("last host of a /24") << "198.18.1.254" << false;
        QTest::newRow(".255 inside a /16") << "10.20.1.255" << false;
        QTest::newRow(".0 inside a /16") << "10.20.1.0" << false;
        QTest::newRow("next to a /27") << "172.16.5.96" << false;
        // These lie in none of the listed subnets, so the last octet alone decides nothing.
        QTest::newRow("foreign subnet, .255") << "172.31.9.255" << false;
        QTest::newRow("foreign subnet, .0") << "192.168.7.0" << false;
        QTest::newRow("below multicast") << "223.255.255.255" << false;
        QTest::newRow("reserved block, first") << "240.0.0.1" << true;
        QTest::newRow("reserved block, below the broadcast") << "255.255.255.254" << true;
        QTest::newRow("reserved block, mapped to IPv6") << "::ffff:240.0.0.1" << true;
        QTest::newRow("0/8 other than 0.0.0.0") << "0.0.0.1" << false;
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback, top of the block") << "127.255.255.254" << true;
        QTest::newRow("below loopback") << "126.255.255.255" << false;
        QTest::newRow("above loopback") << "128.0.0.1" << false;
        QTest::newRow("/31 ends are hosts") << "198.18.9.4" << false;
        // In a /32 the single address is not treated as a network or broadcast end.
        QTest::newRow("/32 address") << "198.18.10.1" << false;
        QTest::newRow("subnet with a broken mask") << "198.18.11.0" << false;
        QTest::newRow("IPv6") << "fe80::1" << false;
        // Only the unspecified IPv6 address is refused; other IPv6 senders pass.
        QTest::newRow("IPv6 unspecified") << "::" << true;
        // A null address is not reported as impossible.
        QTest::newRow("no address") << "" << false;
    }

    void impossibleSource()
    {
        QFETCH(QString, sender);
        QFETCH(bool, impossible);
        const auto subnet = [](const char* address, const char* mask) {
            return discovery::InterfaceSubnet{QHostAddress(QLatin1String(address)), QHostAddress(QLatin1String(mask))};
        };
        const discovery::ImpossibleSources sources({subnet("198.18.1.1", "255.255.255.0"),
                                                    subnet("10.20.0.9", "255.255.0.0"),
                                                    subnet("172.16.5.77", "255.255.255.224"),
                                                    subnet("198.18.9.5", "255.255.255.254"),
                                                    subnet("198.18.10.1", "255.255.255.255"),
                                                    subnet("198.18.11.1", "255.0.255.0"),
                                                    subnet("198.18.12.1", "")});
        QCOMPARE(sources.cannotBeDevice(QHostAddress(sender)), impossible);
        // Without subnets only the fixed ones are.
        const bool fixed = impossible && !QByteArray(QTest::currentDataTag()).contains(" of a /");
        QCOMPARE(discovery::ImpossibleSources().cannotBeDevice(QHostAddress(sender)), fixed);
    }
};

// No application object is created; these checks need no event loop.
QTEST_APPLESS_MAIN(TestSearchRequests)
#include "tst_search_requests.moc"
