#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/test_hosts.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/shell_command_runner.h"

#include <QTest>

#include <memory>

using testsupport::TestHost;

// The MAC lookup against the system's real neighbour table: two test hosts with MAC addresses
// of our choosing, looked up through the runner's "start /min ping" and "arp -a".
class TestGetSingleMac : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHost> m_host1;
    std::unique_ptr<TestHost> m_host2;
    testsupport::MainWindowFixture m_window;
    QStringList m_messages;

    static bool setHostMac(const TestHost& host, const QString& mac)
    {
        return testsupport::runTool(QStringLiteral("ip"), {QStringLiteral("-n"), host.namespaceName(),
                                                           QStringLiteral("link"), QStringLiteral("set"),
                                                           QStringLiteral("dev"), host.hostInterface(),
                                                           QStringLiteral("address"), mac})
               == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUELMAR_REQUIRE_ISOLATION();
        QString error;
        m_host1 = std::make_unique<TestHost>(1);
        QVERIFY2(m_host1->start(&error), qPrintable(error));
        m_host2 = std::make_unique<TestHost>(2);
        QVERIFY2(m_host2->start(&error), qPrintable(error));
        QVERIFY(setHostMac(*m_host1, QStringLiteral("00:1b:21:0a:0b:0c")));
        QVERIFY(setHostMac(*m_host2, QStringLiteral("00:0e:8c:a1:b2:c3")));
        // A neighbour whose address begins with that of an absent one: 198.18.1.50 vs .5.
        QVERIFY(m_host1->addHostAddress(QStringLiteral("198.18.1.50/24")));

        platform::setMessageHook([this](const QString& text) { m_messages << text; });
        QVERIFY(m_window.enterNewFolder());
        QVERIFY(m_window.writeVendorFile("00-1B-21\tIntel Corporate\r\n00-0E-8C\tSiemens AG\r\n"));
        m_window.build();
        m_window->get_MAC_CSV_file();
    }

    void cleanupTestCase()
    {
        m_window.end();
        m_host2.reset();
        m_host1.reset();
    }

    void init() { m_messages.clear(); }

    void neighbour_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("first host") << "198.18.1.2" << "00-1B-21-0A-0B-0C" << "Intel Corporate";
        QTest::newRow("first host, padded field") << "198.18.1.2     " << "00-1B-21-0A-0B-0C" << "Intel Corporate";
        QTest::newRow("first host's second address") << "198.18.1.50" << "00-1B-21-0A-0B-0C" << "Intel Corporate";
        QTest::newRow("second host on its own interface") << "198.18.2.2" << "00-0E-8C-A1-B2-C3" << "Siemens AG";
    }

    // The lookup's own ping is not waited for, so a neighbour new to the table may take a
    // second lookup before it is listed.
    void neighbour()
    {
        QFETCH(QString, address);
        QFETCH(QString, mac);
        QFETCH(QString, vendor);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->GetSingleMAC(address), mac, 10000);
        QCOMPARE(m_window->Get_MAC_vendor(m_window->GetSingleMAC(address)), vendor);
        QCOMPARE(m_messages, QStringList());
    }

    // Addresses that no neighbour answers for: never a MAC, never a message. 198.18.1.5 must
    // not take the line of 198.18.1.50, and this machine's own address is no neighbour.
    void absent_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("prefix of a listed neighbour") << "198.18.1.5";
        QTest::newRow("silent address") << "198.18.1.77";
        QTest::newRow("own address") << "198.18.1.1";
    }

    void absent()
    {
        QFETCH(QString, address);
        // Make sure 198.18.1.50 is in the table first.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->GetSingleMAC(QStringLiteral("198.18.1.50")),
                                  QStringLiteral("00-1B-21-0A-0B-0C"), 10000);
        // A ping that is waited for gives the address its chance to enter the table.
        platform::ShellCommandRunner runner;
        runner.execute(QStringLiteral("ping ") + address + QStringLiteral(" -n 1 -w 300"));
        QCOMPARE(m_window->GetSingleMAC(address), QString());
        QCOMPARE(m_messages, QStringList());
    }
};

QTEST_MAIN(TestGetSingleMac)
#include "tst_get_single_mac.moc"
