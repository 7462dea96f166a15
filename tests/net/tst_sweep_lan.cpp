// The ping sweep with the real worker and the real command runner against a LAN of test hosts
// with MAC addresses of our choosing: what it lists, and quitting while it pings.
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/test_hosts.h"
#include "common/test_lan.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/shell_command_runner.h"
#include "windows/live_window.h"
#include "windows/window_wait_for_ping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using testsupport::TestHost;
using testsupport::TestLan;

class TestSweepLan : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestLan> m_lan;
    std::unique_ptr<TestHost> m_neighbourRange; // 198.18.6.0/24: begins like 198.18.60
    testsupport::MainWindowFixture m_window;
    QStringList m_messages;

    bool harvested() const
    {
        const Window_Wait_for_Ping* wait = LiveWindow<Window_Wait_for_Ping>::live();
        return !m_window->Timer_ChkThreads->isActive() && wait && !wait->isVisible();
    }

    QStringList rows() const
    {
        QStringList result;
        QTreeWidget* list = m_window->Listbox_IP_List;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            result << item->text(0) + QLatin1Char('|') + item->text(3) + QLatin1Char('|') + item->text(4);
        }
        return result;
    }

    void sweep(const QString& range)
    {
        m_window->ComboBox_IP_Interfaces->setEditText(range);
        QTest::mouseClick(m_window->BevelButton_NetScan, Qt::LeftButton);
        // 253 wake-up pings of at most 40 ms each, then the verification.
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 90000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUELMAR_REQUIRE_ISOLATION();
        QString error;
        m_lan = std::make_unique<TestLan>(60, QStringLiteral("198.18.60"), 10);
        QVERIFY2(m_lan->start(&error), qPrintable(error));
        QVERIFY2(m_lan->addHost({1}, QStringLiteral("0a:1b:2c:00:00:01"), true, &error), qPrintable(error));
        QVERIFY2(m_lan->addHost({3}, QStringLiteral("00:1b:21:0a:0b:03"), true, &error), qPrintable(error));
        QVERIFY2(m_lan->addHost({50}, QStringLiteral("0a:1b:2c:00:00:50"), true, &error), qPrintable(error));
        QVERIFY2(m_lan->addHost({5}, QStringLiteral("00:0e:8c:a1:b2:05"), true, &error), qPrintable(error));
        QVERIFY2(m_lan->addHost({30}, QStringLiteral("0a:1b:2c:00:00:30"), false, &error), qPrintable(error));
        QVERIFY2(m_lan->addHost({254}, QStringLiteral("0a:1b:2c:00:00:fe"), true, &error), qPrintable(error));
        m_neighbourRange = std::make_unique<TestHost>(6);
        QVERIFY2(m_neighbourRange->start(&error), qPrintable(error));

        // Host 1 is in the neighbour table before the sweep (as a router would be).
        platform::ShellCommandRunner runner;
        runner.execute(QStringLiteral("ping %1 -n 1 -w 1000").arg(m_lan->address(1)));
        QCOMPARE(runner.exitStatus(), 0);
    }

    void cleanupTestCase()
    {
        m_neighbourRange.reset();
        m_lan.reset();
    }

    void init()
    {
        m_messages.clear();
        platform::setMessageHook([this](const QString& text) { m_messages << text; });
        // (The interface list stays the system's: "arp -a" lays out its table by interface.)
        QVERIFY(m_window.enterNewFolder());
        QVERIFY(m_window.writeVendorFile(
            "00-1B-21\tIntel Corporate\r\n00-0E-8C\tSiemens AG\r\n0A-1B-2C\tAlpha Controls\r\n"));
        m_window.build();
        m_window->get_MAC_CSV_file();
        QVERIFY(m_window.show());
        m_window->CheckBox_ShowMAC->setChecked(true);
        m_window->CheckBox_ShowMACvendor->setChecked(true);
    }

    void cleanup() { m_window.end(); }

    // Every answering host of the range, in the order of the neighbour table, with its address
    // field, MAC and vendor; not the host that ignores ping, not host 1, nothing of another
    // range.
    void sweepListsTheAnsweringHosts()
    {
        sweep(QStringLiteral("198.18.60.2...254 Ethernet adapter qml60:"));
        QCOMPARE(rows(), (QStringList{"198.18.60.3    |00-1B-21-0A-0B-03|Intel Corporate",
                                      "198.18.60.5    |00-0E-8C-A1-B2-05|Siemens AG",
                                      "198.18.60.50   |0A-1B-2C-00-00-50|Alpha Controls",
                                      "198.18.60.254  |0A-1B-2C-00-00-FE|Alpha Controls"}));
        QCOMPARE(m_messages, QStringList());
        // The silent host is a neighbour all the same: it was verified and not listed.
        platform::ShellCommandRunner runner;
        runner.execute(QStringLiteral("arp -a"));
        QVERIFY(runner.result().contains(QLatin1String("  198.18.60.30 ")));
    }

    // With the neighbours of 198.18.60 in the table, a sweep of 198.18.6 lists only its own.
    void neighboursOfARangeThatBeginsAlikeAreNotListed()
    {
        platform::ShellCommandRunner runner;
        runner.execute(QStringLiteral("ping %1 -n 1 -w 1000").arg(m_lan->address(50)));
        QCOMPARE(runner.exitStatus(), 0);
        sweep(QStringLiteral("198.18.6"));
        QCOMPARE(rows(), (QStringList{"198.18.6.2     |" + m_neighbourRange->hostMac().toUpper().replace(':', '-')
                                      + "|"}));
    }

    // The real worker in the middle of its pings: ending the window (what quitting does)
    // stops and joins it within about one ping.
    void quittingJoinsTheWorker()
    {
        m_window->ComboBox_IP_Interfaces->setEditText(QStringLiteral("198.18.60.2...254 "));
        QTest::mouseClick(m_window->BevelButton_NetScan, Qt::LeftButton);
        const auto pinging = [this] {
            return m_window->netScanState().NetScanCurrentIP.section(QLatin1Char('.'), 3).toInt();
        };
        QTRY_VERIFY_WITH_TIMEOUT(pinging() >= 20, 30000);
        QVERIFY(m_window->Thread_Bgnd_Ping1->isRunning());
        QElapsedTimer clock;
        clock.start();
        m_window.reset();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!LiveWindow<Window_Wait_for_Ping>::live());
    }
};

QTEST_MAIN(TestSweepLan)
#include "tst_sweep_lan.moc"
