#include "discovery/search_requests.h"

#include <QTest>

class TestSearchRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsInSendingOrder()
    {
        const auto& requests = discovery::searchRequests();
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
        QTest::newRow("our address, our 9090 socket") << "198.18.1.1" << 9090 << true;
        QTest::newRow("our second address, our fallback port") << "198.18.3.7" << 40001 << true;
        QTest::newRow("our address mapped to IPv6") << "::ffff:198.18.1.1" << 8001 << true;
        QTest::newRow("a device answering from a search port") << "198.18.1.2" << 9090 << false;
        QTest::newRow("our address, another program's port") << "198.18.1.1" << 5000 << false;
        QTest::newRow("our address, the port of no socket") << "198.18.1.1" << 991 << false;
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
};

QTEST_APPLESS_MAIN(TestSearchRequests)
#include "tst_search_requests.moc"
