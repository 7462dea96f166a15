/*
 * Tests the text side of platform::standin: parseCommandLine, which sorts a line into ping, start
 * ping, arp table, ipconfig, not ours or rejected; the formatters that lay out ARP, ipconfig and
 * ping output with CRLF line ends; and the parsers for the kernel's ARP and route tables. The
 * formatted ipconfig text is also read back through discovery::adapterHeading, so formatter and
 * reader are checked against each other. Two small helpers turn dotted text into an IPv4 word in
 * host order and hex digits into MAC bytes.
 */
#include "discovery/adapter_headings.h"
#include "platform/stand_in_commands.h"

#include <QHostAddress>
#include <QTest>

using namespace platform::standin;

namespace {

quint32 ip(const char* text)
{
    // toIPv4Address returns the address as a host-order integer; every call here passes valid
    // dotted text.
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

QByteArray mac(const char* hex)
{
    // Plain hex digits with no separators, twelve for a MAC.
    return QByteArray::fromHex(hex);
}

// The adapter heading that the own-address list finds for `address` in the "ipconfig" text.
QString headingFor(const QString& output, const QString& address)
{
    // Splits the text the way discovery does before it searches for the heading.
    return discovery::adapterHeading(discovery::splitAtCarriageReturns(output), address);
}

} // namespace

class TestStandInCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesOurLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("wait");

        // Kinds go into the table as int, the type the kind column is declared with.
        const int ping = int(CommandKind::Ping), start = int(CommandKind::StartPing);
        QTest::newRow("sweep ping") << "ping 198.18.1.5 -n 1 -w 40" << ping << "198.18.1.5" << 1 << 40;
        // Blanks after the address are allowed; 15 characters is the longest dotted IPv4 text, so
        // padded and full-width addresses both parse.
        QTest::newRow("padded address field") << "ping 198.18.1.5     -n 1 -w 40" << ping << "198.18.1.5" << 1 << 40;
        QTest::newRow("fifteen-character address") << "ping 198.118.100.254 -n 1 -w 40" << ping << "198.118.100.254"
                                                   << 1 << 40;
        QTest::newRow("count and long wait") << "ping 10.0.0.1 -n 3 -w 1000" << ping << "10.0.0.1" << 3 << 1000;
        // Command and option letters are matched without regard to case.
        QTest::newRow("upper case") << "PING 10.0.0.1 -N 2 -W 5" << ping << "10.0.0.1" << 2 << 5;
        QTest::newRow("zero field") << "ping 10.0.0.0 -n 1 -w 40" << ping << "10.0.0.0" << 1 << 40;
        // Count runs from 1 to 100 and wait from 1 to 60000 ms; the rejected rows with 101 and
        // 60001 mark the outer edges.
        QTest::newRow("highest bounds") << "ping 255.255.255.255 -n 100 -w 60000" << ping << "255.255.255.255" << 100
                                        << 60000;
        QTest::newRow("leading and trailing blanks") << "  ping 10.0.0.1 -n 1 -w 40  " << ping << "10.0.0.1" << 1 << 40;
        // The start /min form has no -w, so waitMs reads 0.
        QTest::newRow("start ping") << "start /min ping 198.18.1.5 -n 1" << start << "198.18.1.5" << 1 << 0;
        QTest::newRow("start ping, padded") << "start /min ping 198.18.1.5    -n 1" << start << "198.18.1.5" << 1
                                            << 0;
        // Kinds without an address leave count and wait at 0; the test skips the address check
        // when the expected text is empty.
        QTest::newRow("arp") << "arp -a" << int(CommandKind::ArpTable) << "" << 0 << 0;
        QTest::newRow("arp with trailing blank") << "arp -a " << int(CommandKind::ArpTable) << "" << 0 << 0;
        QTest::newRow("ipconfig") << "ipconfig" << int(CommandKind::Ipconfig) << "" << 0 << 0;
        // Lines that are none of the answered commands, even when they contain "ping", are NotOurs
        // rather than Rejected, the empty line included.
        QTest::newRow("shell: echo") << "echo ping 1.2.3.4" << int(CommandKind::NotOurs) << "" << 0 << 0;
        QTest::newRow("shell: other program") << "pinger 1" << int(CommandKind::NotOurs) << "" << 0 << 0;
        QTest::newRow("shell: arping") << "arping -c 1 x" << int(CommandKind::NotOurs) << "" << 0 << 0;
        QTest::newRow("shell: empty") << "" << int(CommandKind::NotOurs) << "" << 0 << 0;
    }
    void parsesOurLines()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(int, count);
        QFETCH(int, wait);
        const ParsedCommand c = parseCommandLine(line);
        QCOMPARE(int(c.kind), kind);
        // Every accepted kind, NotOurs included, carries no problem text.
        QVERIFY2(c.problem.isEmpty(), qPrintable(c.problem));
        if (!address.isEmpty())
            QCOMPARE(addressText(c.address), address);
        QCOMPARE(c.count, count);
        QCOMPARE(c.waitMs, wait);
    }

    void rejectsMalformedAndHostileLines_data()
    {
        QTest::addColumn<QString>("line");
        // A line that begins like ping, arp, ipconfig or start but does not match exactly is
        // Rejected instead of being passed on as NotOurs.
        QTest::newRow("command after address") << "ping 198.18.1.2;touch x -n 1 -w 40";
        QTest::newRow("command substitution") << "ping $(id) -n 1 -w 40";
        QTest::newRow("backticks") << "ping `id` -n 1 -w 40";
        QTest::newRow("chained after wait") << "ping 198.18.1.2 -n 1 -w 40;touch x";
        QTest::newRow("and-chain") << "ping 198.18.1.2 -n 1 -w 40 && touch x";
        QTest::newRow("pipe") << "ping 198.18.1.2 -n 1 -w 40 | touch x";
        QTest::newRow("newline") << "ping 198.18.1.2 -n 1 -w 40\ntouch x";
        QTest::newRow("newline in address") << "ping 198.18.1.2\ntouch -n 1 -w 40";
        QTest::newRow("glued semicolon") << "ping;touch x";
        QTest::newRow("glued substitution") << "ping$(id) -n 1 -w 40";
        // "ping.exe" is neither the ping command nor another program; the glued dot rejects it.
        QTest::newRow("glued dot") << "ping.exe 198.18.1.2 -n 1 -w 40";
        QTest::newRow("leading newline") << "\nping $(id) -n 1 -w 40";
        QTest::newRow("host name") << "ping localhost -n 1 -w 40";
        QTest::newRow("three fields") << "ping 198.18.1 -n 1 -w 40";
        QTest::newRow("five fields") << "ping 198.18.1.2.3 -n 1 -w 40";
        QTest::newRow("field over 255") << "ping 198.18.1.256 -n 1 -w 40";
        // Each field must be plain decimal from 0 to 255, with no leading zero, sign or empty
        // part.
        QTest::newRow("leading zero") << "ping 198.18.01.2 -n 1 -w 40";
        QTest::newRow("sign in field") << "ping 198.18.+1.2 -n 1 -w 40";
        QTest::newRow("empty field") << "ping 198..1.2 -n 1 -w 40";
        QTest::newRow("count zero") << "ping 198.18.1.2 -n 0 -w 40";
        QTest::newRow("count negative") << "ping 198.18.1.2 -n -1 -w 40";
        QTest::newRow("count too large") << "ping 198.18.1.2 -n 101 -w 40";
        // A count beyond any integer must be rejected, not wrap around to a small accepted value.
        QTest::newRow("count huge") << "ping 198.18.1.2 -n 99999999999999999999 -w 40";
        QTest::newRow("count not a number") << "ping 198.18.1.2 -n x -w 40";
        QTest::newRow("wait zero") << "ping 198.18.1.2 -n 1 -w 0";
        QTest::newRow("wait too large") << "ping 198.18.1.2 -n 1 -w 60001";
        // Numbers are read in decimal only, so a 0x prefix fails.
        QTest::newRow("wait hex") << "ping 198.18.1.2 -n 1 -w 0x28";
        QTest::newRow("missing wait") << "ping 198.18.1.2 -n 1";
        QTest::newRow("missing wait value") << "ping 198.18.1.2 -n 1 -w";
        QTest::newRow("missing count") << "ping 198.18.1.2 -w 40";
        QTest::newRow("extra argument") << "ping 198.18.1.2 -n 1 -w 40 -t";
        QTest::newRow("bare ping") << "ping";
        QTest::newRow("arp other option") << "arp -d *";
        QTest::newRow("arp chained") << "arp -a;touch x";
        QTest::newRow("arp bare") << "arp";
        QTest::newRow("ipconfig option") << "ipconfig /all";
        QTest::newRow("ipconfig chained") << "ipconfig;touch x";
        QTest::newRow("start other program") << "start /min touch x";
        QTest::newRow("start without /min") << "start ping 198.18.1.2 -n 1";
        QTest::newRow("start ping count 2") << "start /min ping 198.18.1.2 -n 2";
        QTest::newRow("start ping chained") << "start /min ping 198.18.1.2 -n 1 & touch x";
        // The start form takes exactly "-n 1" and nothing after it.
        QTest::newRow("start ping with wait") << "start /min ping 198.18.1.2 -n 1 -w 40";
    }
    void rejectsMalformedAndHostileLines()
    {
        QFETCH(QString, line);
        const ParsedCommand c = parseCommandLine(line);
        QCOMPARE(int(c.kind), int(CommandKind::Rejected));
        // Every rejection explains itself in the problem field.
        QVERIFY(!c.problem.isEmpty());
        // The message must never read like an answered ping.
        QVERIFY(!c.problem.contains(QLatin1String("(0%")));
    }

    void arpEntryLineColumns_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("mac");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QString>("expected");
        // The address is left-justified in a 15-character field after two blanks, seven more
        // blanks follow, then the 17-character MAC, five blanks and "dynamic" or, for a permanent
        // entry, "static".
        QTest::newRow("short address") << "192.168.1.5" << mac("0a1b2c3d4e5f") << false
                                       << "  192.168.1.5           0a-1b-2c-3d-4e-5f     dynamic";
        QTest::newRow("fifteen characters") << "198.118.100.254" << mac("ffffffffffff") << true
                                            << "  198.118.100.254       ff-ff-ff-ff-ff-ff     static";
        QTest::newRow("shortest") << "1.2.3.4" << mac("000000000001") << false
                                  << "  1.2.3.4               00-00-00-00-00-01     dynamic";
    }
    void arpEntryLineColumns()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, mac);
        QFETCH(bool, permanent);
        QFETCH(QString, expected);
        const QString line = formatArpEntryLine({ip(qPrintable(address)), mac, permanent});
        QCOMPARE(line, expected);
        // Characters 3..17 (from 1) hold the address, padded; 25..41 the MAC with hyphens.
        QCOMPARE(line.left(2), QStringLiteral("  "));
        // Characters 2..16 from zero: the address padded to 15.
        QCOMPARE(line.mid(2, 15), address.leftJustified(15));
        // Characters 24..40 from zero: the lower-case MAC with hyphens, as toHex('-') writes it.
        QCOMPARE(line.mid(24, 17), QString::fromLatin1(mac.toHex('-')));
    }

    void arpTableBlocks()
    {
        // Each entry is own address, interface index and neighbours; the index prints in hex, so
        // 11 becomes 0xb and 300 becomes 0x12c, and an interface without neighbours prints no
        // block.
        const QList<ArpInterface> table{
            {ip("198.18.1.1"), 11, {{ip("198.18.1.2"), mac("020000000002"), false},
                                    {ip("198.18.1.50"), mac("02000000aa50"), true}}},
            {ip("10.9.9.9"), 12, {}}, // no neighbours: no block
            {ip("198.18.2.1"), 300, {{ip("198.18.2.2"), mac("020000000102"), false}}},
        };
        const QString expected = QStringLiteral(
            "\r\n"
            "Interface: 198.18.1.1 --- 0xb\r\n"
            "  Internet Address      Physical Address      Type\r\n"
            "  198.18.1.2            02-00-00-00-00-02     dynamic\r\n"
            "  198.18.1.50           02-00-00-00-aa-50     static\r\n"
            "\r\n"
            "Interface: 198.18.2.1 --- 0x12c\r\n"
            "  Internet Address      Physical Address      Type\r\n"
            "  198.18.2.2            02-00-00-00-01-02     dynamic\r\n");
        QCOMPARE(formatArpTable(table), expected);
        // When no interface has a neighbour, the whole output is that single line.
        QCOMPARE(formatArpTable({{ip("198.18.1.1"), 2, {}}}), QStringLiteral("No ARP Entries Found.\r\n"));
    }

    void readsKernelArpTable()
    {
        // Flags 0x2 mark a complete entry and 0x4 a permanent one, so 0x6 is both and 0x0 is
        // neither.
        const QByteArray text =
            "IP address       HW type     Flags       HW address            Mask     Device\n"
            "198.18.1.2       0x1         0x2         62:1f:aa:00:01:02     *        qm1a\n"
            "198.18.1.77      0x1         0x0         00:00:00:00:00:00     *        qm1a\n"
            "198.18.1.9       0x1         0x6         02:00:00:00:00:09     *        qm1a\n"
            "garbage line\n";
        const auto entries = parseProcNetArp(text);
        // The header and the garbage line are skipped, yet the incomplete entry is still returned,
        // so callers filter with complete().
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).address, ip("198.18.1.2"));
        QCOMPARE(entries.at(0).mac, mac("621faa000102"));
        QCOMPARE(entries.at(0).device, QStringLiteral("qm1a"));
        QVERIFY(entries.at(0).complete());
        QVERIFY(!entries.at(0).permanent());
        QVERIFY(!entries.at(1).complete());
        QVERIFY(entries.at(2).complete());
        QVERIFY(entries.at(2).permanent());
    }

    void readsDefaultGateways()
    {
        // 0101A8C0 is 192.168.1.1 as the kernel prints it on a little-endian machine; the
        // test builds the word the same way the kernel does, so it holds on any byte order.
        const uchar gw[4]{192, 168, 1, 1};
        quint32 word;
        // memcpy stores the four bytes in memory order, as the kernel does before printing the
        // word as a native integer in hex.
        std::memcpy(&word, gw, 4);
        const QByteArray text = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                                "eth1\t0012A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                "eth1\t00000000\t"
                                + QByteArray::number(word, 16).rightJustified(8, '0').toUpper()
                                + "\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                  "eth2\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
        // Only rows with destination 00000000 are default routes; eth1's first row is a subnet
        // route, and eth2's default row has neither a gateway address nor the 0x2 flag.
        const auto gateways = parseDefaultGateways(text);
        QCOMPARE(gateways.size(), 1);
        QCOMPARE(gateways.at(0).device, QStringLiteral("eth1"));
        QCOMPARE(addressText(gateways.at(0).gateway), QStringLiteral("192.168.1.1"));
    }

    void ipconfigLayout()
    {
        // Fields: adapter type, name, DNS suffix, address and mask pairs, then the default
        // gateway.
        const QList<IpconfigAdapter> adapters{
            {QStringLiteral("Ethernet"), QStringLiteral("eth0"), QString(),
             {{ip("198.18.1.1"), ip("255.255.255.0")}}, ip("198.18.1.254")},
        };
        // The heading joins type and name as "<type> adapter <name>:", and every label is dotted
        // out to the same column.
        const QString expected = QStringLiteral("\r\n"
                                                "Windows IP Configuration\r\n"
                                                "\r\n"
                                                "\r\n"
                                                "Ethernet adapter eth0:\r\n"
                                                "\r\n"
                                                "   Connection-specific DNS Suffix  . : \r\n"
                                                "   IPv4 Address. . . . . . . . . . . : 198.18.1.1\r\n"
                                                "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
                                                "   Default Gateway . . . . . . . . . : 198.18.1.254\r\n");
        QCOMPARE(formatIpconfig(adapters), expected);
    }

    // Every own address leads the heading walk to the heading of its own adapter, also for
    // the second address of an adapter and an address that is a prefix of another one.
    void ipconfigHeadingWalk_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("heading");
        QTest::newRow("first adapter") << "198.18.1.10" << "Ethernet adapter eth0:";
        QTest::newRow("second address of the first adapter") << "198.18.7.3" << "Ethernet adapter eth0:";
        QTest::newRow("wireless") << "198.18.2.1" << "Wireless LAN adapter wlan0:";
        QTest::newRow("prefix of another adapter's address") << "198.18.3.1" << "Tunnel adapter tun0:";
        QTest::newRow("last adapter") << "198.18.3.10" << "Tunnel adapter tun1:";
        // An address on no adapter gives an empty heading.
        QTest::newRow("absent") << "203.0.113.9" << "";
    }
    void ipconfigHeadingWalk()
    {
        QFETCH(QString, address);
        QFETCH(QString, heading);
        const QList<IpconfigAdapter> adapters{
            {QStringLiteral("Ethernet"), QStringLiteral("eth0"), QString(),
             {{ip("198.18.1.10"), ip("255.255.255.0")}, {ip("198.18.7.3"), ip("255.255.0.0")}}, 0},
            {QStringLiteral("Wireless LAN"), QStringLiteral("wlan0"), QStringLiteral("example.net"),
             {{ip("198.18.2.1"), ip("255.255.255.0")}}, ip("198.18.2.254")},
            {QStringLiteral("Tunnel"), QStringLiteral("tun0"), QString(), {{ip("198.18.3.1"), ip("255.255.255.0")}}, 0},
            {QStringLiteral("Tunnel"), QStringLiteral("tun1"), QString(), {{ip("198.18.3.10"), ip("255.255.255.0")}}, 0},
        };
        QCOMPARE(headingFor(formatIpconfig(adapters), address), heading);
    }

    void pingTexts()
    {
        QCOMPARE(formatPingHeader(ip("198.18.1.2"), 32),
                 QStringLiteral("\r\nPinging 198.18.1.2 with 32 bytes of data:\r\n"));
        // A time below 1 ms prints as "time<1ms"; 12.9 prints as 12ms, cut rather than rounded.
        QCOMPARE(formatPingReply(ip("198.18.1.2"), 32, 0.3, 64),
                 QStringLiteral("Reply from 198.18.1.2: bytes=32 time<1ms TTL=64\r\n"));
        QCOMPARE(formatPingReply(ip("198.18.1.2"), 32, 12.9, 128),
                 QStringLiteral("Reply from 198.18.1.2: bytes=32 time=12ms TTL=128\r\n"));
        QCOMPARE(formatPingTimedOut(), QStringLiteral("Request timed out.\r\n"));
        // An empty time list means nothing came back: 100% loss and no round-trip lines.
        QCOMPARE(formatPingStatistics(ip("198.18.1.2"), 1, {}),
                 QStringLiteral("\r\nPing statistics for 198.18.1.2:\r\n"
                                "    Packets: Sent = 1, Received = 0, Lost = 1 (100% loss),\r\n"));
        // Times 0.4 and 3.6 give minimum 0 and maximum 3, both cut, and average (0.4 + 3.6) / 2 =
        // 2.
        QCOMPARE(formatPingStatistics(ip("198.18.1.2"), 2, {0.4, 3.6}),
                 QStringLiteral("\r\nPing statistics for 198.18.1.2:\r\n"
                                "    Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),\r\n"
                                "Approximate round trip times in milli-seconds:\r\n"
                                "    Minimum = 0ms, Maximum = 3ms, Average = 2ms\r\n"));
    }

    // "(0%" must stand in the statistics exactly when every request was answered.
    void lossPercentNeverRoundsToAnEdge_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("percent");
        QTest::newRow("all") << 4 << 4 << 0;
        QTest::newRow("none") << 4 << 0 << 100;
        QTest::newRow("half") << 4 << 2 << 50;
        // One lost of three is 33.3%, printed as 33.
        QTest::newRow("one of three lost") << 3 << 2 << 33;
        QTest::newRow("one of a hundred lost") << 100 << 99 << 1;
        // One lost of 1000 is 0.1%, which must print 1, not 0; the next row's 99.9% must print 99,
        // not 100, so partial loss never shows as either edge.
        QTest::newRow("one lost of many") << 1000 << 999 << 1;
        QTest::newRow("one received of many") << 1000 << 1 << 99;
    }
    void lossPercentNeverRoundsToAnEdge()
    {
        QFETCH(int, sent);
        QFETCH(int, received);
        QFETCH(int, percent);
        QCOMPARE(lossPercent(sent, received), percent);
        // Only the count of times matters here, so each is 1.0.
        QList<double> times(received, 1.0);
        const QString stats = formatPingStatistics(ip("198.18.1.2"), sent, times);
        // "(0%" appears exactly when every request was answered.
        QCOMPARE(stats.contains(QLatin1String("(0%")), received == sent);
    }
};

QTEST_APPLESS_MAIN(TestStandInCommands)
#include "tst_stand_in_commands.moc"
