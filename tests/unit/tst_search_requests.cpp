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
};

QTEST_APPLESS_MAIN(TestSearchRequests)
#include "tst_search_requests.moc"
