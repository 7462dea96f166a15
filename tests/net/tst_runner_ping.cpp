/*
 * Runs Windows-style command lines (ping, start /min ping, arp -a, ipconfig) through
 * ShellCommandRunner against two test hosts. It checks the text, exit status, error code and run
 * time that each one produces. Tests with a _data function repeat once per echo method. useMethod
 * selects that method, and for datagram sockets it first opens the ping group range. After every
 * test, cleanup restores the automatic method and the saved range. initTestCase starts both hosts
 * once for the whole run.
 */
#include "discovery/adapter_headings.h"
#include "common/isolation.h"
#include "common/test_hosts.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QTest>

#include <memory>
#include <thread>

#include <unistd.h>

using platform::ShellCommandRunner;
using platform::standin::EchoMethod;
using testsupport::TestHost;

Q_DECLARE_METATYPE(EchoMethod)

namespace {

// The system file that holds the group ids allowed to open datagram ICMP sockets, as a lowest and
// highest id.
const char* pingGroupRange = "/proc/sys/net/ipv4/ping_group_range";

// Returns the whole file, or an empty array when it cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and every byte was both written and flushed.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A value the system refuses is only refused when the buffer reaches it.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush();
}

// What one command line produced: the runner's text, exit status, error code, and the wall time of
// the execute call.
struct Run
{
    QString output;
    int exitStatus = 0;
    int errorCode = 0;
    qint64 elapsedMs = 0;
};

// Uses a fresh runner per call and times only execute. When a limit is shorter than the command's
// wait, the runner reports ErrorTimedOut with exit status -1.
Run run(const QString& line, int limitMs = ShellCommandRunner::NoRunLimit)
{
    ShellCommandRunner runner;
    runner.setRunLimit(limitMs);
    QElapsedTimer clock;
    clock.start();
    runner.execute(line);
    return {runner.result(), runner.exitStatus(), runner.errorCode(), clock.elapsed()};
}

QStringList linesOf(const QString& output)
{
    // Splits on line feeds only, so every line keeps its trailing carriage return; callers compare
    // against text ending in \r.
    return output.split(QLatin1Char('\n'));
}

// The line of "arp -a" whose address field holds `address`, or empty.
QString arpLineFor(const QString& output, const QString& address)
{
    const QStringList lines = linesOf(output);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).mid(2, 15) == address.leftJustified(15))
            return lines.at(i);
    }
    return {};
}

// The adapter heading that the own-address list finds for `address` in the "ipconfig" text.
QString headingFor(const QString& output, const QString& address)
{
    // Splits at carriage returns first, as the own-address list prepares the text, then looks up
    // the address.
    return discovery::adapterHeading(discovery::splitAtCarriageReturns(output), address);
}

} // namespace

class TestRunnerPing : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHost> m_host;
    // A second adapter for ipconfig, and a second subnet for the silent address in the two-thread
    // test.
    std::unique_ptr<TestHost> m_second;
    // The range as read at start; when empty, cleanup leaves the file untouched.
    QByteArray m_groupRange;

    // Address .77 of the first host's subnet, which the timeout tests expect to stay unanswered.
    QString silentAddress() const { return m_host->subnet() + QStringLiteral(".77"); }

    // Shared _data rows: one per echo method, so a test runs under each.
    void methodRows()
    {
        QTest::addColumn<EchoMethod>("method");
        QTest::newRow("automatic") << EchoMethod::Automatic;
        QTest::newRow("raw socket") << EchoMethod::Raw;
        QTest::newRow("datagram socket") << EchoMethod::Datagram;
    }

    // Datagram ICMP sockets need the group range of this (throw-away) namespace opened to this
    // process's group: a range may name only groups the namespace maps, and a user namespace
    // of an ordinary user maps that one group alone.
    void useMethod(EchoMethod method)
    {
        // group + ' ' + group makes a range of this one group, e.g. "1000 1000" for egid 1000.
        const QByteArray group = QByteArray::number(getegid());
        if (method == EchoMethod::Datagram
            && !writeFile(QString::fromLatin1(pingGroupRange), group + ' ' + group))
            QSKIP("cannot open the ping group range in this namespace");
        platform::standin::setEchoMethod(method);
        if (method != EchoMethod::Automatic)
            QCOMPARE(platform::standin::availableEchoMethod(), method);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUELMAR_REQUIRE_ISOLATION();
        // Saved before any test writes the file, so cleanup can put it back.
        m_groupRange = readFile(QString::fromLatin1(pingGroupRange));
        m_host = std::make_unique<TestHost>(1);
        m_second = std::make_unique<TestHost>(2);
        QString error;
        QVERIFY2(m_host->start(&error), qPrintable(error));
        QVERIFY2(m_second->start(&error), qPrintable(error));
    }

    // Runs after each test, so a method or range set by useMethod does not carry into the next
    // test.
    void cleanup()
    {
        platform::standin::setEchoMethod(EchoMethod::Automatic);
        if (!m_groupRange.isEmpty())
            writeFile(QString::fromLatin1(pingGroupRange), m_groupRange);
    }

    void cleanupTestCase()
    {
        m_second.reset();
        m_host.reset();
    }

    void answeringHostReplies_data() { methodRows(); }
    void answeringHostReplies()
    {
        QFETCH(EchoMethod, method);
        useMethod(method);
        const QString host = m_host->hostAddress();
        // One request with a 1000 ms wait; checked are the reply line, its TTL and the statistics
        // line in the Windows layout.
        const Run r = run(QStringLiteral("ping %1 -n 1 -w 1000").arg(host));
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(r.exitStatus, 0);
        QVERIFY2(r.output.contains(QStringLiteral("Reply from %1: bytes=32 ").arg(host)), qPrintable(r.output));
        QVERIFY2(r.output.contains(QLatin1String(" TTL=64\r\n")), qPrintable(r.output));
        // The "(0%" marker must be present and not at the very start of the text.
        QVERIFY(r.output.indexOf(QLatin1String("(0%")) > 0);
        QVERIFY(r.output.contains(QLatin1String("Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n")));
    }

    void silentAddressTimesOutAtItsWait_data() { methodRows(); }
    void silentAddressTimesOutAtItsWait()
    {
        QFETCH(EchoMethod, method);
        useMethod(method);
        // A 40 ms wait at the silent address. Exit status 1 reports the loss, while errorCode
        // stays 0 because the run itself completed.
        const Run r = run(QStringLiteral("ping %1 -n 1 -w 40").arg(silentAddress()));
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(r.exitStatus, 1);
        QVERIFY2(r.output.contains(QLatin1String("Request timed out.\r\n")), qPrintable(r.output));
        QVERIFY(r.output.contains(QLatin1String("Lost = 1 (100% loss)")));
        QVERIFY(!r.output.contains(QLatin1String("(0%")));
        QVERIFY(!r.output.contains(QLatin1String("Reply from")));
        // The wait is milliseconds and is kept: not cut short, not stretched to seconds (the
        // upper bound leaves room for a loaded machine and the sanitizers).
        QVERIFY2(r.elapsedMs >= 40 && r.elapsedMs < 500, qPrintable(QString::number(r.elapsedMs)));
    }

    // The sweep's verification form: the padded address field and a run limit of 1000.
    void paddedAddressFieldIsPinged()
    {
        // Padding to 15 columns leaves spaces between the address and -n, and the ping must still
        // answer.
        const QString field = m_host->hostAddress().leftJustified(15);
        const Run r = run(QStringLiteral("ping ") + field + QStringLiteral(" -n 1 -w 40"), 1000);
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(r.exitStatus, 0);
        QVERIFY2(r.output.indexOf(QLatin1String("(0%")) > 0, qPrintable(r.output));
    }

    // The sweep's wake-up form: -w 40 under a limit of 50 ends by itself, with statistics.
    void wakeUpPingEndsWithinItsLimit()
    {
        // The 50 ms limit is longer than the 40 ms wait, so the ping ends by itself and errorCode
        // is 0.
        const Run r = run(QStringLiteral("ping %1 -n 1 -w 40").arg(silentAddress()), 50);
        QCOMPARE(r.errorCode, 0);
        QVERIFY(r.output.contains(QLatin1String("(100% loss)")));
        // Within its wait, not at a later limit or a default wait of seconds (bench_runner
        // measures it closely).
        QVERIFY2(r.elapsedMs >= 40 && r.elapsedMs < 500, qPrintable(QString::number(r.elapsedMs)));
    }

    void runLimitCutsALongWait_data() { methodRows(); }
    void runLimitCutsALongWait()
    {
        QFETCH(EchoMethod, method);
        useMethod(method);
        // The 2000 ms wait is longer than the 50 ms limit, so the runner cuts the run off: only
        // the opening line is printed, with no statistics.
        const Run r = run(QStringLiteral("ping %1 -n 1 -w 2000").arg(silentAddress()), 50);
        QCOMPARE(r.errorCode, ShellCommandRunner::ErrorTimedOut);
        QCOMPARE(r.exitStatus, -1);
        QVERIFY2(r.output.contains(QStringLiteral("Pinging %1 with 32 bytes of data:").arg(silentAddress())),
                 qPrintable(r.output));
        QVERIFY(!r.output.contains(QLatin1String("Ping statistics")));
        QVERIFY(!r.output.contains(QLatin1String("(0%")));
        // At the limit, long before the 2 s wait.
        QVERIFY2(r.elapsedMs >= 50 && r.elapsedMs < 1000, qPrintable(QString::number(r.elapsedMs)));
    }

    void severalRequestsAreCounted()
    {
        // Two requests to the answering host: both replies and the round-trip block must appear.
        const Run r = run(QStringLiteral("ping %1 -n 2 -w 1000").arg(m_host->hostAddress()));
        QCOMPARE(r.exitStatus, 0);
        QCOMPARE(r.output.count(QLatin1String("Reply from ")), 2);
        QVERIFY2(r.output.contains(QLatin1String("Sent = 2, Received = 2, Lost = 0 (0% loss),")), qPrintable(r.output));
        QVERIFY(r.output.contains(QLatin1String("Approximate round trip times in milli-seconds:")));
        // One request a second, as Windows sends them.
        QVERIFY(r.elapsedMs >= 990);
    }

    void startPingReturnsAtOnceAndFillsTheArpTable()
    {
        const QString host = m_host->hostAddress();
        // Empties the neighbour table on this link first, so the entry found later can only come
        // from this test's ping.
        QCOMPARE(testsupport::runTool(QStringLiteral("ip"), {QStringLiteral("neigh"), QStringLiteral("flush"),
                                                             QStringLiteral("dev"), m_host->localInterface()}),
                 0);
        QVERIFY(arpLineFor(run(QStringLiteral("arp -a")).output, host).isEmpty());

        // start /min returns without waiting for the ping it launches: no output, exit status 0,
        // and under 500 ms.
        const Run started = run(QStringLiteral("start /min ping %1 -n 1").arg(host));
        QCOMPARE(started.errorCode, 0);
        QCOMPARE(started.exitStatus, 0);
        QVERIFY(started.output.isEmpty());
        QVERIFY2(started.elapsedMs < 500, qPrintable(QString::number(started.elapsedMs)));

        QString output;
        // Polls arp -a for up to 5 s and keeps the last output, so the entry and the lines above
        // it are read from the same text.
        QTRY_VERIFY_WITH_TIMEOUT(!arpLineFor(output = run(QStringLiteral("arp -a")).output, host).isEmpty(), 5000);
        const QString line = arpLineFor(output, host);
        const QString mac = m_host->hostMac().replace(QLatin1Char(':'), QLatin1Char('-'));
        QCOMPARE(line.left(2), QStringLiteral("  "));
        QCOMPARE(line.mid(2, 15), host.leftJustified(15));
        // Layout: two spaces, the address in 15 columns, then from column 24 the 17-character MAC
        // in lower case with dashes, e.g. aa-bb-cc-dd-ee-ff.
        QCOMPARE(line.mid(24, 17), mac.toLower());
        QVERIFY(line.endsWith(QLatin1String("dynamic\r")));

        // Its block names this side's address and the interface index.
        const QStringList lines = linesOf(output);
        // The three lines above the entry are, going up, the column header, the interface line and
        // a blank line.
        const qsizetype at = lines.indexOf(line);
        const int index = QNetworkInterface::interfaceIndexFromName(m_host->localInterface());
        QCOMPARE(lines.at(at - 1), QStringLiteral("  Internet Address      Physical Address      Type\r"));
        // The interface index is written in hex without padding, e.g. index 12 gives 0xc.
        QCOMPARE(lines.at(at - 2), QStringLiteral("Interface: %1 --- 0x%2\r").arg(m_host->localAddress()).arg(index, 0, 16));
        QCOMPARE(lines.at(at - 3), QStringLiteral("\r"));
    }

    void unresolvedNeighboursAreLeftOut()
    {
        // Pings the silent address in the background, which makes the kernel try to resolve it.
        const Run started = run(QStringLiteral("start /min ping %1 -n 1").arg(silentAddress()));
        QVERIFY2(started.elapsedMs < 500, qPrintable(QString::number(started.elapsedMs)));
        // The kernel keeps an incomplete entry for the silent address; "arp -a" must not list it.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(QStringLiteral("/proc/net/arp")).contains(silentAddress().toLatin1() + ' '),
                                 3000);
        QVERIFY(arpLineFor(run(QStringLiteral("arp -a")).output, silentAddress()).isEmpty());
    }

    void ipconfigHeadingsFindEveryOwnAddress()
    {
        // Adds .9 as a second address on the first host's link, so one adapter now carries two
        // addresses.
        QVERIFY(testsupport::runTool(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                            m_host->subnet() + QStringLiteral(".9/24"),
                                                            QStringLiteral("dev"), m_host->localInterface()})
                == 0);
        const Run r = run(QStringLiteral("ipconfig"));
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(r.exitStatus, 0);
        QVERIFY2(r.output.startsWith(QLatin1String("\r\nWindows IP Configuration\r\n")), qPrintable(r.output));
        // The loopback address must not be listed.
        QVERIFY(!r.output.contains(QLatin1String("127.0.0.1")));

        const QHash<QString, QString> expected{
            {m_host->localAddress(), QStringLiteral("Ethernet adapter %1:").arg(m_host->localInterface())},
            {m_host->subnet() + QStringLiteral(".9"), QStringLiteral("Ethernet adapter %1:").arg(m_host->localInterface())},
            {m_second->localAddress(), QStringLiteral("Ethernet adapter %1:").arg(m_second->localInterface())},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(headingFor(r.output, it.key()), it.value());
        // The same list as the own-address list: each of its addresses finds a heading.
        const auto own = platform::ownIPv4Interfaces();
        // Three addresses: two on the first link and one on the second.
        QCOMPARE(own.size(), 3);
        for (const auto& entry : own) {
            QVERIFY2(r.output.contains(QStringLiteral("   IPv4 Address. . . . . . . . . . . : %1\r\n")
                                           .arg(entry.addressText())),
                     qPrintable(entry.addressText()));
            QVERIFY(!headingFor(r.output, entry.addressText()).isEmpty());
        }
    }

    // Pings on two threads at once: each run sees only the replies to its own requests.
    void pingsOnTwoThreadsAtOnce()
    {
        // Three runs at once, each with its own runner: two to the answering host and one to .77
        // of the second subnet.
        Run answered1, answered2, silent;
        std::thread a([&] { answered1 = run(QStringLiteral("ping %1 -n 2 -w 1000").arg(m_host->hostAddress())); });
        std::thread b([&] { answered2 = run(QStringLiteral("ping %1 -n 2 -w 1000").arg(m_host->hostAddress())); });
        std::thread c([&] { silent = run(QStringLiteral("ping %1 -n 2 -w 300").arg(m_second->subnet() + ".77")); });
        a.join();
        b.join();
        c.join();
        for (const Run* r : {&answered1, &answered2}) {
            QCOMPARE(r->exitStatus, 0);
            QCOMPARE(r->output.count(QLatin1String("Reply from ")), 2);
            QVERIFY2(r->output.contains(QLatin1String("Sent = 2, Received = 2, Lost = 0 (0% loss),")),
                     qPrintable(r->output));
        }
        // The silent run counts two timeouts of its own; replies meant for the other threads must
        // not be counted as its own.
        QCOMPARE(silent.exitStatus, 1);
        QCOMPARE(silent.output.count(QLatin1String("Request timed out.")), 2);
        QVERIFY(silent.output.contains(QLatin1String("(100% loss)")));
    }
};

QTEST_GUILESS_MAIN(TestRunnerPing)
#include "tst_runner_ping.moc"
