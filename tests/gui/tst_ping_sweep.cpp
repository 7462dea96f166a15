// The ping sweep on its own, without a window: it runs on a thread of its own with only what it
// is given (a MAC lookup, the published vendor table), and reports its end by signal.
#include "common/isolation.h"
#include "discovery/vendor_table.h"
#include "main_window/ping_sweep.h"
#include "platform/shell_command_runner.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using platform::CommandResult;
using platform::ShellCommandRunner;

namespace {

const QString Arp = QStringLiteral("\r\nInterface: 192.168.1.10 --- 0x3\r\n"
                                   "  Internet Address      Physical Address      Type\r\n"
                                   "  192.168.1.5           0a-1b-2c-3d-4e-5f     dynamic   \r\n"
                                   "  192.168.1.6           00-00-00-00-00-00     invalid   \r\n");

// Pings of .5 and .6 are answered; "arp -a" gives Arp.
CommandResult answer(const QString& line, int)
{
    CommandResult result;
    if (line == QLatin1String("arp -a")) {
        result.output = Arp;
    } else {
        const QString address = line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
        if (address == QLatin1String("192.168.1.5") || address == QLatin1String("192.168.1.6"))
            result.output = QStringLiteral("Reply from %1: bytes=32 time<1ms TTL=64\r\n").arg(address);
    }
    return result;
}

// Eight neighbours with MAC addresses, .11 to .18, each answering its ping.
CommandResult answerEight(const QString& line, int)
{
    CommandResult result;
    if (line == QLatin1String("arp -a")) {
        result.output = QStringLiteral("\r\nInterface: 192.168.1.10 --- 0x3\r\n"
                                       "  Internet Address      Physical Address      Type\r\n");
        for (int host = 11; host <= 18; ++host)
            result.output += QStringLiteral("  192.168.1.%1          0a-1b-2c-3d-4e-%1     dynamic   \r\n").arg(host);
    } else {
        const QString address = line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
        const int host = address.section(QLatin1Char('.'), 3, 3).toInt();
        if (address.startsWith(QLatin1String("192.168.1.")) && host >= 11 && host <= 18)
            result.output = QStringLiteral("Reply from %1: bytes=32 time<1ms TTL=64\r\n").arg(address);
    }
    return result;
}

} // namespace

class TestPingSweep : public QObject
{
    Q_OBJECT

private:
    QMutex m_mutex;
    QList<QPair<QString, QThread*>> m_lookups; // guarded by m_mutex

    PingSweep::MacLookup recordingLookup()
    {
        return [this](const QString& address) {
            QMutexLocker lock(&m_mutex);
            m_lookups.append({address, QThread::currentThread()});
            return QStringLiteral("0A-1B-2C-3D-4E-5F");
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUELMAR_REQUIRE_ISOLATION();
        ShellCommandRunner::setBackend(&answer);
    }

    void cleanupTestCase() { ShellCommandRunner::setBackend(nullptr); }

    void init()
    {
        QMutexLocker lock(&m_mutex);
        m_lookups.clear();
    }

    // The lookup it was given serves each answering neighbour with a MAC, on the worker thread;
    // a vendor table still being read is waited for, and its vendor listed.
    void usesWhatItIsGiven()
    {
        discovery::PublishedVendorTable vendors;
        vendors.beginLoading();
        PingSweep sweep(recordingLookup(), vendors);
        QSignalSpy stopped(&sweep, &PingSweep::workerStopped);
        sweep.prepare(QStringLiteral("192.168.1.2...254 Ethernet"), true, true);
        sweep.sweep();

        // The worker waits for the table once it has looked up the MAC of .5.
        QTRY_VERIFY_WITH_TIMEOUT([&] { QMutexLocker lock(&m_mutex); return !m_lookups.isEmpty(); }(), 20000);
        QVERIFY(!sweep.ended());
        auto table = std::make_shared<discovery::VendorTable>();
        table->load("0A-1B-2C\tAlpha Controls\n");
        vendors.publish(table);

        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 20000);
        QVERIFY(sweep.ended());
        const PingSweep::State state = sweep.state();
        QCOMPARE(state.NetScanCurrentIP, QStringLiteral("192.168.1.254"));
        // .6 has no MAC: listed without one, and not looked up.
        QCOMPARE(state.NetScanResults,
                 (QList<discovery::SweepRow>{{"192.168.1.5    ", "0A-1B-2C-3D-4E-5F", "Alpha Controls"},
                                             {"192.168.1.6    ", "", ""}}));
        QMutexLocker lock(&m_mutex);
        QCOMPARE(m_lookups.size(), 1);
        QCOMPARE(m_lookups.at(0).first, QStringLiteral("192.168.1.5    "));
        QCOMPARE(m_lookups.at(0).second, static_cast<QThread*>(&sweep));
    }

    // A read of the vendor file that never ends holds the sweep up once, not once per
    // answering neighbour (eight waits of five seconds each).
    void stuckVendorReadWaitedForOnce()
    {
        ShellCommandRunner::setBackend(&answerEight);
        const auto restore = qScopeGuard([] { ShellCommandRunner::setBackend(&answer); });
        discovery::PublishedVendorTable vendors;
        vendors.beginLoading(); // never published
        PingSweep sweep(recordingLookup(), vendors);
        QSignalSpy stopped(&sweep, &PingSweep::workerStopped);
        QElapsedTimer timer;
        timer.start();
        sweep.prepare(QStringLiteral("192.168.1.2...254 Ethernet"), true, true);
        sweep.sweep();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 120000);
        const qint64 took = timer.elapsed();
        QVERIFY(sweep.ended());
        const PingSweep::State state = sweep.state();
        QCOMPARE(state.NetScanResults.size(), 8);
        for (const discovery::SweepRow& row : state.NetScanResults) {
            QVERIFY(!row.mac.isEmpty());
            QCOMPARE(row.vendor, QString());
        }
        {
            QMutexLocker lock(&m_mutex);
            QCOMPARE(m_lookups.size(), 8);
        }
        QVERIFY2(took < 20000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        vendors.publish(nullptr);
    }

    // Cancelled: it has ended at once, and its worker writes nothing more; stopping joins it.
    void cancelEndsAtOnceAndWritesNothingMore()
    {
        discovery::PublishedVendorTable vendors;
        vendors.beginLoading(); // never published: the worker would wait for it
        PingSweep sweep(recordingLookup(), vendors);
        sweep.prepare(QStringLiteral("192.168.1"), true, true);
        sweep.sweep();
        QTRY_VERIFY_WITH_TIMEOUT([&] { QMutexLocker lock(&m_mutex); return !m_lookups.isEmpty(); }(), 20000);
        sweep.cancel();
        QVERIFY(sweep.ended());
        sweep.clearEnded();
        vendors.publish(nullptr);
        sweep.stop();
        QVERIFY(sweep.isFinished());
        QVERIFY(!sweep.ended());
        QVERIFY(sweep.state().NetScanResults.isEmpty());
    }
};

QTEST_MAIN(TestPingSweep)
#include "tst_ping_sweep.moc"
