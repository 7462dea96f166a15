#include "common/oracles.h"
#include "discovery/arp_lookup.h"
#include "discovery/mac_lookup.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

namespace {
// One neighbour line: two blanks, the address left-aligned in 22 characters, the MAC address
// from character 25 on, then the type.
QString arpLine(const QString& address, const QString& mac, const QString& type = QStringLiteral("dynamic"))
{
    return QStringLiteral("  ") + address.leftJustified(22) + mac.leftJustified(22) + type + QStringLiteral("   ");
}

// "arp -a" output in its usual form, CR LF line ends, opening with an empty line 0.
QString arpOutput(const QStringList& lines, const QString& lineEnd = QStringLiteral("\r\n"))
{
    return lineEnd + lines.join(lineEnd) + lineEnd;
}

const QString Interface = QStringLiteral("Interface: 192.168.1.10 --- 0x3");
const QString Heading = QStringLiteral("  Internet Address      Physical Address      Type");

// A runner that notes the command lines it is given and answers "arp -a" with `table`. A ping
// of an address in `silent` takes its whole run limit, as one that gets no answer does.
struct ScriptedRunner
{
    QString table;
    int arpError = 0;
    QStringList lines;
    QStringList silent;
    QList<int> runLimits; // the limit each command ran with
    void setRunLimit(int milliseconds) { m_runLimit = milliseconds; }
    void execute(const QString& line)
    {
        lines << line;
        runLimits << m_runLimit;
        m_arp = line == QLatin1String("arp -a");
        const QStringList words = line.split(u' ');
        if (words.value(0) == QLatin1String("ping") && silent.contains(words.value(1)))
            QThread::msleep(ulong(m_runLimit));
    }
    QString result() const { return m_arp ? table : QString(); }
    int errorCode() const { return m_arp ? arpError : 0; }

private:
    bool m_arp = false;
    int m_runLimit = 0;
};
} // namespace

class TestArpLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void macFromArpOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mac");

        const QString table = arpOutput({Interface, Heading, arpLine("192.168.1.1", "00-1b-21-3a-4b-5c"),
                                         arpLine("192.168.1.50", "0a-1b-2c-3d-4e-50"),
                                         arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f"),
                                         arpLine("192.168.100.255", "ff-ff-ff-ff-ff-ff", "static")});
        QTest::newRow("bare address, upper case") << table << "192.168.1.5" << "0A-1B-2C-3D-4E-5F";
        QTest::newRow("padded 15-character field") << table << "192.168.1.5    " << "0A-1B-2C-3D-4E-5F";
        QTest::newRow("a.b.c.5 never takes the earlier line of a.b.c.50")
            << table << "192.168.1.5" << "0A-1B-2C-3D-4E-5F";
        QTest::newRow("a.b.c.50") << table << "192.168.1.50" << "0A-1B-2C-3D-4E-50";
        QTest::newRow("address of 15 characters") << table << "192.168.100.255" << "FF-FF-FF-FF-FF-FF";
        QTest::newRow("first line of the table") << table << "192.168.1.1" << "00-1B-21-3A-4B-5C";
        QTest::newRow("address not listed") << table << "192.168.1.7" << "";
        QTest::newRow("prefix of a listed address") << arpOutput({Interface, Heading, arpLine("192.168.1.50", "0a-1b-2c-3d-4e-50")})
                                                  << "192.168.1.5" << "";
        QTest::newRow("longer address than a listed one")
            << arpOutput({arpLine("10.0.0.1", "00-00-00-00-00-01")}) << "10.0.0.12" << "";
        QTest::newRow("own address on the interface line is no neighbour")
            << table << "192.168.1.10" << "";
        QTest::newRow("empty address finds nothing") << table << "" << "";
        QTest::newRow("blank address finds nothing") << table << "               " << "";
        QTest::newRow("empty output") << QString() << "192.168.1.5" << "";
        QTest::newRow("LF line ends") << arpOutput({Interface, Heading, arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")},
                                                  QStringLiteral("\n"))
                                     << "192.168.1.5" << "0A-1B-2C-3D-4E-5F";
        QTest::newRow("line 0 is never searched")
            << arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f") + "\r\n" + Interface + "\r\n" << "192.168.1.5" << "";
        QTest::newRow("first of two interfaces decides")
            << arpOutput({Interface, Heading, arpLine("192.168.1.5", "0a-0a-0a-0a-0a-0a"), "",
                          "Interface: 192.168.2.10 --- 0x4", Heading, arpLine("192.168.1.5", "0b-0b-0b-0b-0b-0b")})
            << "192.168.1.5" << "0A-0A-0A-0A-0A-0A";
        QTest::newRow("MAC ends where the line ends")
            << QStringLiteral("\r\n  192.168.1.5           0a-1b-2c-3d-4e-5f") << "192.168.1.5" << "0A-1B-2C-3D-4E-5F";

        // An entry the system has not resolved has no MAC, also when a later line would.
        const QString unresolved = arpOutput({Interface, Heading, arpLine("192.168.1.1", "00-1b-21-3a-4b-5c"),
                                              arpLine("192.168.1.7", "00-00-00-00-00-00", "invalid"),
                                              arpLine("192.168.1.8", "00-00-00-00-00-01")});
        QTest::newRow("unresolved entry") << unresolved << "192.168.1.7" << "";
        QTest::newRow("unresolved entry, padded field") << unresolved << "192.168.1.7    " << "";
        QTest::newRow("MAC that is mostly zeros") << unresolved << "192.168.1.8" << "00-00-00-00-00-01";
        QTest::newRow("unresolved first, resolved in a later block")
            << arpOutput({Interface, Heading, arpLine("192.168.1.7", "00-00-00-00-00-00", "invalid"), "",
                          "Interface: 192.168.2.10 --- 0x4", Heading, arpLine("192.168.1.7", "0b-0b-0b-0b-0b-0b")})
            << "192.168.1.7" << "";
        QTest::newRow("line too short for a MAC") << QStringLiteral("\n  192.168.1.5\n  192.168.1.5           0a")
                                                 << "192.168.1.5" << "";
    }

    void macFromArpOutput()
    {
        QFETCH(QString, output);
        QFETCH(QString, address);
        QFETCH(QString, mac);
        QCOMPARE(testsupport::macFromArpOutput(output, address), mac);
    }

    // One reading made into an index finds what a walk over the same output finds.
    void arpTableIndex_data() { macFromArpOutput_data(); }

    void arpTableIndex()
    {
        QFETCH(QString, output);
        QFETCH(QString, address);
        QFETCH(QString, mac);
        QCOMPARE(discovery::ArpTableIndex(output).macOf(address), mac);
    }

    // Random tables with repeated, nested, padded, unresolved and oddly cased addresses: the
    // index and the walk agree for every address, listed or not.
    void arpTableIndexAgreesWithWalk()
    {
        QRandomGenerator random(2024);
        for (int round = 0; round < 50; ++round) {
            QStringList lines{Interface, Heading};
            QStringList addresses{QStringLiteral("10.0.0.1"), QString(), QStringLiteral("   ")};
            for (int i = 0; i < 40; ++i) {
                QString address = QStringLiteral("10.0.%1.%2").arg(random.bounded(2)).arg(random.bounded(30));
                if (random.bounded(8) == 0)
                    address = QStringLiteral("FE80::%1").arg(random.bounded(4)); // letters, either case
                QString mac;
                for (int b = 0; b < 6; ++b)
                    mac += (b ? QStringLiteral("-") : QString()) + QString::number(random.bounded(3), 16).rightJustified(2, u'0');
                switch (random.bounded(6)) {
                case 0:
                    lines << "  " + address; // too short for a MAC
                    break;
                case 1:
                    lines << "" << QStringLiteral("Interface: %1 --- 0x4").arg(address) << Heading;
                    break;
                default:
                    lines << arpLine(random.bounded(2) ? address : address.toLower(), mac);
                }
                addresses << address << address + "   " << address.toLower() << address + "0";
            }
            const QString output = arpOutput(lines, random.bounded(2) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
            const discovery::ArpTableIndex index(output);
            for (const QString& address : std::as_const(addresses))
                QCOMPARE(index.macOf(address), testsupport::macFromArpOutput(output, address));
        }
    }

    // A burst of lookups: each address gets its detached ping, in order, then the table is read
    // once and serves them all.
    void burstPingsEachAndReadsOnce()
    {
        ScriptedRunner runner;
        runner.table = arpOutput({Interface, Heading, arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f"),
                                  arpLine("192.168.1.50", "0a-1b-2c-3d-4e-50")});
        runner.arpError = 4;
        const discovery::MacBurst burst = discovery::lookUpMacs(
            runner, {"192.168.1.50", "192.168.1.7", "192.168.1.5"}, [] { return false; });
        QCOMPARE(runner.lines, (QStringList{"start /min ping 192.168.1.50 -n 1", "start /min ping 192.168.1.7 -n 1",
                                            "start /min ping 192.168.1.5 -n 1", "arp -a"}));
        QCOMPARE(burst.macs, (QStringList{"0A-1B-2C-3D-4E-50", "", "0A-1B-2C-3D-4E-5F"}));
        QCOMPARE(burst.arpErrorCode, 4);
        QVERIFY(!burst.stopped);
    }

    // A stop request ends the burst before its next ping, or after the last one before the
    // reading; the table is not read then.
    void burstStopsBeforeItsNextPing_data()
    {
        QTest::addColumn<int>("pingsBeforeStop");
        QTest::addColumn<QStringList>("lines");
        const QString p1 = QStringLiteral("start /min ping 10.0.0.1 -n 1");
        const QString p2 = QStringLiteral("start /min ping 10.0.0.2 -n 1");
        const QString p3 = QStringLiteral("start /min ping 10.0.0.3 -n 1");
        QTest::newRow("before the first ping") << 0 << QStringList{};
        QTest::newRow("before the third ping") << 2 << QStringList{p1, p2};
        QTest::newRow("before the reading") << 3 << QStringList{p1, p2, p3};
    }
    void burstStopsBeforeItsNextPing()
    {
        QFETCH(int, pingsBeforeStop);
        QFETCH(QStringList, lines);
        ScriptedRunner runner;
        int asked = 0;
        const discovery::MacBurst burst = discovery::lookUpMacs(
            runner, {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, [&] { return ++asked > pingsBeforeStop; });
        QVERIFY(burst.stopped);
        QCOMPARE(runner.lines, lines);
        QVERIFY(burst.macs.isEmpty());
    }

    // What the first reading did not resolve: each address gets a ping that is waited for, with
    // its wait as the run limit, then the table is read once more; the runner is left without
    // a limit.
    void recheckPingsEachThenReadsOnce()
    {
        ScriptedRunner runner;
        runner.table = arpOutput({Interface, Heading, arpLine("192.168.1.7", "0a-1b-2c-3d-4e-07")});
        const discovery::MacBurst burst = discovery::recheckUnresolved(
            runner, {"192.168.1.7", "192.168.1.8"}, [] { return false; }, QDeadlineTimer(10000));
        QCOMPARE(runner.lines, (QStringList{"ping 192.168.1.7 -n 1 -w 500", "ping 192.168.1.8 -n 1 -w 500", "arp -a"}));
        QCOMPARE(runner.runLimits, (QList<int>{500, 500, 0}));
        QCOMPARE(burst.macs, (QStringList{"0A-1B-2C-3D-4E-07", ""}));
        QVERIFY(!burst.stopped);
    }

    // Addresses that never answer share one budget: a ping waits no longer than what is left
    // of it, and once it is spent no ping is sent; the table is still read for all of them.
    void recheckPingsWithinItsBudget()
    {
        ScriptedRunner runner;
        runner.silent = QStringList{"10.0.0.9", "10.0.0.10"};
        runner.table = arpOutput({Interface, Heading, arpLine("10.0.0.11", "0a-1b-2c-3d-4e-11")});
        const QDeadlineTimer budget(300);
        const discovery::MacBurst burst = discovery::recheckUnresolved(
            runner, {"10.0.0.9", "10.0.0.10", "10.0.0.11"}, [] { return false; }, budget);
        QVERIFY(budget.hasExpired());
        QCOMPARE(runner.lines.size(), 2);
        QVERIFY2(runner.lines.first().startsWith(QLatin1String("ping 10.0.0.9 -n 1 -w ")), qPrintable(runner.lines.first()));
        const int waitMs = runner.lines.first().section(u' ', -1).toInt();
        QVERIFY2(waitMs > 0 && waitMs <= 300, qPrintable(runner.lines.first()));
        QCOMPARE(runner.runLimits.first(), waitMs);
        QCOMPARE(runner.lines.last(), QStringLiteral("arp -a"));
        QCOMPARE(burst.macs, (QStringList{"", "", "0A-1B-2C-3D-4E-11"}));
    }

    void recheckStops_data()
    {
        QTest::addColumn<int>("asksBeforeStop");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("before the first ping") << 0 << QStringList{};
        QTest::newRow("before the reading")
            << 2 << QStringList{"ping 10.0.0.1 -n 1 -w 500", "ping 10.0.0.2 -n 1 -w 500"};
    }
    void recheckStops()
    {
        QFETCH(int, asksBeforeStop);
        QFETCH(QStringList, lines);
        ScriptedRunner runner;
        int asked = 0;
        const discovery::MacBurst burst = discovery::recheckUnresolved(
            runner, {"10.0.0.1", "10.0.0.2"}, [&] { return ++asked > asksBeforeStop; }, QDeadlineTimer(10000));
        QVERIFY(burst.stopped);
        QCOMPARE(runner.lines, lines);
        QVERIFY(burst.macs.isEmpty());
    }

    void isResolvedMac_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("resolved");
        QTest::newRow("Windows' unresolved entry") << "00-00-00-00-00-00" << false;
        QTest::newRow("zeros with colons") << "00:00:00:00:00:00" << false;
        QTest::newRow("zeros, cut short") << "00-00-00-0" << false;
        QTest::newRow("blank") << "                 " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zeros with a trailing CR") << "00-00-00-00-00-00\r" << false;
        QTest::newRow("last bit set") << "00-00-00-00-00-01" << true;
        QTest::newRow("first bit set") << "80-00-00-00-00-00" << true;
        QTest::newRow("broadcast") << "ff-ff-ff-ff-ff-ff" << true;
        QTest::newRow("ordinary, upper case") << "00-1B-21-3A-4B-5C" << true;
    }

    void isResolvedMac()
    {
        QFETCH(QString, field);
        QFETCH(bool, resolved);
        QCOMPARE(discovery::isResolvedMac(field), resolved);
    }
};

QTEST_APPLESS_MAIN(TestArpLookup)
#include "tst_arp_lookup.moc"
