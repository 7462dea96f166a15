/*
 * Tests the helpers that read "ipconfig" output against captured-looking text in English and
 * German: splitAtCarriageReturns cuts the text into lines, adapterHeading finds the heading of the
 * block holding an address, adapterHeadings does that for a list of addresses, and
 * interfaceRangeLine builds a scan-range line from an address and its heading. Every
 * adapterHeading case feeds it the output of splitAtCarriageReturns, so the line rules checked
 * first decide what the heading search sees.
 */
#include "discovery/adapter_headings.h"

#include <QTest>

namespace {

// What "ipconfig" prints on an English Windows with two adapters up and one disconnected.
const QString English = QStringLiteral(
    "\r\n"
    "Windows IP Configuration\r\n"
    "\r\n"
    "\r\n"
    "Ethernet adapter Ethernet 2:\r\n"
    "\r\n"
    "   Connection-specific DNS Suffix  . : fritz.box\r\n"
    "   Link-local IPv6 Address . . . . . : fe80::1c2d:3e4f:5a6b:7c8d%12\r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.168.1.10\r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
    "   Default Gateway . . . . . . . . . : 192.168.1.254\r\n"
    "\r\n"
    "Wireless LAN adapter Wi-Fi:\r\n"
    "\r\n"
    "   Connection-specific DNS Suffix  . :\r\n"
    "   IPv4 Address. . . . . . . . . . . : 10.0.0.23\r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
    "   Default Gateway . . . . . . . . . : 10.0.0.1\r\n"
    "\r\n"
    "Ethernet adapter Bluetooth Network Connection:\r\n"
    "\r\n"
    "   Media State . . . . . . . . . . . : Media disconnected\r\n"
    "   Connection-specific DNS Suffix  . :\r\n");

// The "/all" layout marks the address with "(Preferred)".
const QString EnglishAll = QStringLiteral(
    "\r\n"
    "Windows IP Configuration\r\n"
    "\r\n"
    "   Host Name . . . . . . . . . . . . : WORKSHOP-PC\r\n"
    "   Node Type . . . . . . . . . . . . : Hybrid\r\n"
    "\r\n"
    "Ethernet adapter Ethernet 2:\r\n"
    "\r\n"
    "   Description . . . . . . . . . . . : Intel(R) Ethernet Connection I219-LM\r\n"
    "   Physical Address. . . . . . . . . : 00-1B-21-3A-4F-5C\r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.168.1.10(Preferred) \r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n");

// German wording for the same layout: the address is still found and the heading ends in a colon,
// so the search must not depend on English labels such as "IPv4 Address".
const QString German = QStringLiteral(
    "\r\n"
    "Windows-IP-Konfiguration\r\n"
    "\r\n"
    "\r\n"
    "Ethernet-Adapter Ethernet:\r\n"
    "\r\n"
    "   Verbindungsspezifisches DNS-Suffix: fritz.box\r\n"
    "   Verbindungslokale IPv6-Adresse  . : fe80::a1b2:c3d4:e5f6:1234%7\r\n"
    "   IPv4-Adresse  . . . . . . . . . . : 192.168.178.24\r\n"
    "   Subnetzmaske  . . . . . . . . . . : 255.255.255.0\r\n"
    "   Standardgateway . . . . . . . . . : 192.168.178.1\r\n"
    "\r\n"
    "Drahtlos-LAN-Adapter WLAN:\r\n"
    "\r\n"
    "   Medienstatus. . . . . . . . . . . : Medium getrennt\r\n"
    "   Verbindungsspezifisches DNS-Suffix: \r\n");

// The PC's own Wi-Fi address is also the gateway named in the VPN block above it.
const QString AddressInTwoBlocks = QStringLiteral(
    "\r\n"
    "Windows IP Configuration\r\n"
    "\r\n"
    "\r\n"
    "PPP adapter Office VPN:\r\n"
    "\r\n"
    "   IPv4 Address. . . . . . . . . . . : 172.16.40.7\r\n"
    "   Default Gateway . . . . . . . . . : 10.0.0.23\r\n"
    "\r\n"
    "Wireless LAN adapter Wi-Fi:\r\n"
    "\r\n"
    "   IPv4 Address. . . . . . . . . . . : 10.0.0.23\r\n"
    "   Default Gateway . . . . . . . . . : 10.0.0.1\r\n");

// 192.168.1.1 stands inside the addresses of the block above its own.
const QString LongerAddressAbove = QStringLiteral(
    "\r\n"
    "Windows IP Configuration\r\n"
    "\r\n"
    "\r\n"
    "Ethernet adapter Ethernet:\r\n"
    "\r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.168.1.10\r\n"
    "   Default Gateway . . . . . . . . . : 192.168.1.100\r\n"
    "\r\n"
    "Ethernet adapter Ethernet 2:\r\n"
    "\r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.168.1.1\r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n");

} // namespace

// Each data-driven slot pairs a _data table with a slot of the same name; QFETCH reads the row's
// columns by their column names.
class TestAdapterHeadings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitAtCarriageReturns_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("lines");

        // An empty input still yields one empty line, not an empty list.
        QTest::newRow("empty output") << QString() << QStringList{QString()};
        QTest::newRow("no line end") << QStringLiteral("abc") << QStringList{QStringLiteral("abc")};
        QTest::newRow("CR LF pairs")
            << QStringLiteral("a\r\nb\r\nc") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("ends with CR LF: last line empty")
            << QStringLiteral("a\r\n") << QStringList{QStringLiteral("a"), QString()};
        QTest::newRow("empty lines") << QStringLiteral("\r\n\r\n")
                                     << QStringList{QString(), QString(), QString()};
        // CR is the only separator, and one character after it is skipped: in "ab\rxcd" the 'x' is
        // lost, which for CR LF output is exactly the LF.
        QTest::newRow("the character after a CR is dropped whatever it is")
            << QStringLiteral("ab\rxcd") << QStringList{QStringLiteral("ab"), QStringLiteral("cd")};
        QTest::newRow("CR at the very end") << QStringLiteral("ab\r") << QStringList{QStringLiteral("ab"), QString()};
        // A bare LF is not a line end, so text with only LF endings stays one line; the last
        // adapterHeading row relies on this.
        QTest::newRow("a lone LF stays in the line")
            << QStringLiteral("a\nb\r\nc") << QStringList{QStringLiteral("a\nb"), QStringLiteral("c")};
        QTest::newRow("leading blanks kept")
            << QStringLiteral("Head:\r\n\r\n   x\r\n")
            << QStringList{QStringLiteral("Head:"), QString(), QStringLiteral("   x"), QString()};
    }

    void splitAtCarriageReturns()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, lines);
        QCOMPARE(discovery::splitAtCarriageReturns(output), lines);
    }

    // 5000 lines, each ending in CR LF, give 5001 pieces: the trailing CR LF adds an empty last
    // line, and index 4999 is the last real one.
    void splitHasNoLineLimit()
    {
        QString output;
        for (int i = 0; i < 5000; ++i)
            output += QStringLiteral("   line %1\r\n").arg(i);
        const QStringList lines = discovery::splitAtCarriageReturns(output);
        QCOMPARE(lines.size(), 5001);
        QCOMPARE(lines.at(4999), QStringLiteral("   line 4999"));
    }

    void adapterHeading_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("heading");

        QTest::newRow("usual layout") << English << QStringLiteral("192.168.1.10")
                                      << QStringLiteral("Ethernet adapter Ethernet 2:");
        QTest::newRow("second of several adapters") << English << QStringLiteral("10.0.0.23")
                                                     << QStringLiteral("Wireless LAN adapter Wi-Fi:");
        QTest::newRow("address marked (Preferred)") << EnglishAll << QStringLiteral("192.168.1.10")
                                                    << QStringLiteral("Ethernet adapter Ethernet 2:");
        QTest::newRow("German wording") << German << QStringLiteral("192.168.178.24")
                                        << QStringLiteral("Ethernet-Adapter Ethernet:");
        // The address is the Wi-Fi adapter's own but also appears as the VPN block's gateway
        // higher up; the expected result is the VPN heading, so the first match from the top is
        // taken, whatever field it is in.
        QTest::newRow("in two blocks: the topmost wins")
            << AddressInTwoBlocks << QStringLiteral("10.0.0.23") << QStringLiteral("PPP adapter Office VPN:");
        QTest::newRow("not taken from a longer address above")
            << LongerAddressAbove << QStringLiteral("192.168.1.1") << QStringLiteral("Ethernet adapter Ethernet 2:");
        QTest::newRow("only inside longer addresses") << English << QStringLiteral("192.168.1.2") << QString();
        QTest::newRow("found nowhere") << English << QStringLiteral("198.18.9.9") << QString();
        // From the matching line the search climbs to the first line that is not indented and
        // returns the line above it; here that is "Ethernet adapter Ethernet:" itself, so the
        // answer is "Adapters", not the real heading.
        QTest::newRow("indented block without empty line above: the line above the block's first line")
            << QStringLiteral("Adapters\r\nEthernet adapter Ethernet:\r\n   IPv4 Address. . : 198.18.3.7\r\n")
            << QStringLiteral("198.18.3.7") << QStringLiteral("Adapters");
        // The matching line is not indented, so it is itself where the climb stops and the line
        // above it is returned.
        QTest::newRow("matching line not indented: the line directly above")
            << QStringLiteral("Adapters\r\nPort 1\r\nAddress 198.18.3.7\r\n")
            << QStringLiteral("198.18.3.7") << QStringLiteral("Port 1");
        QTest::newRow("walk ends at line 0: nothing above")
            << QStringLiteral("Ethernet adapter Ethernet:\r\n   IPv4 Address. . : 198.18.3.7\r\n")
            << QStringLiteral("198.18.3.7") << QString();
        // Every line above the match is indented, so the climb never finds an unindented line and
        // the result is empty.
        QTest::newRow("walk runs off the top")
            << QStringLiteral("   Host . . : pc\r\n   IPv4 Address. . : 198.18.3.7\r\n")
            << QStringLiteral("198.18.3.7") << QString();
        QTest::newRow("line 0 is never searched")
            << QStringLiteral("198.18.3.7\r\n\r\n") << QStringLiteral("198.18.3.7") << QString();
        QTest::newRow("without CR every line is line 0")
            << QStringLiteral("Ethernet adapter Ethernet:\n\n   IPv4 Address. . : 198.18.3.7\n")
            << QStringLiteral("198.18.3.7") << QString();
    }

    void adapterHeading()
    {
        QFETCH(QString, output);
        QFETCH(QString, address);
        QFETCH(QString, heading);
        QCOMPARE(discovery::adapterHeading(discovery::splitAtCarriageReturns(output), address), heading);
    }

    // Results come back in the order of the given addresses, with an empty string for one found
    // nowhere.
    void headingsFollowTheAddressOrder()
    {
        const QStringList headings = discovery::adapterHeadings(
            discovery::splitAtCarriageReturns(English),
            {QStringLiteral("10.0.0.23"), QStringLiteral("198.18.9.9"), QStringLiteral("192.168.1.10")});
        QCOMPARE(headings, (QStringList{QStringLiteral("Wireless LAN adapter Wi-Fi:"), QString(),
                                        QStringLiteral("Ethernet adapter Ethernet 2:")}));
    }

    void manyAdaptersAndLongOutput()
    {
        // Well beyond 256 interfaces and 100 lines: every address still finds its own block.
        QString output = QStringLiteral("\r\nWindows IP Configuration\r\n\r\n");
        QStringList addresses;
        for (int i = 0; i < 300; ++i) {
            const QString address = QStringLiteral("10.%1.%2.1").arg(i / 200).arg(i % 200);
            addresses.append(address);
            output += QStringLiteral("\r\nEthernet adapter Port %1:\r\n\r\n"
                                     "   IPv4 Address. . . . . . . . . . . : %2\r\n"
                                     "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n")
                          .arg(i)
                          .arg(address);
        }
        const QStringList headings = discovery::adapterHeadings(discovery::splitAtCarriageReturns(output), addresses);
        // One heading per address, each from its own block; a search that reached a neighbouring
        // block would shift the port number.
        QCOMPARE(headings.size(), 300);
        for (int i = 0; i < 300; ++i)
            QCOMPARE(headings.at(i), QStringLiteral("Ethernet adapter Port %1:").arg(i));
    }

    void interfaceRangeLine_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("line");

        // The first three dot fields of the address are kept, followed by ".2...254", one blank
        // and the heading.
        QTest::newRow("usual") << QStringLiteral("192.168.1.10") << QStringLiteral("Ethernet adapter Ethernet 2:")
                               << QStringLiteral("192.168.1.2...254 Ethernet adapter Ethernet 2:");
        // The blank between range and heading is still written when the heading is empty.
        QTest::newRow("no heading keeps the blank") << QStringLiteral("10.0.0.23") << QString()
                                                    << QStringLiteral("10.0.0.2...254 ");
        // With fewer than three fields, all of them are kept: "10.1" gives "10.1.2...254".
        QTest::newRow("two fields") << QStringLiteral("10.1") << QStringLiteral("H")
                                    << QStringLiteral("10.1.2...254 H");
        QTest::newRow("one field") << QStringLiteral("10") << QString() << QStringLiteral("10.2...254 ");
        // An empty address yields no leading dot: the line starts with "2...254".
        QTest::newRow("empty address") << QString() << QStringLiteral("H") << QStringLiteral("2...254 H");
        // Fields after the third are dropped: "1.2.3.4.5" gives "1.2.3.2...254".
        QTest::newRow("more than four fields: first three") << QStringLiteral("1.2.3.4.5") << QString()
                                                            << QStringLiteral("1.2.3.2...254 ");
    }

    void interfaceRangeLine()
    {
        QFETCH(QString, address);
        QFETCH(QString, heading);
        QFETCH(QString, line);
        QCOMPARE(discovery::interfaceRangeLine(address, heading), line);
    }
};

// The tests need no QApplication, so the appless main runs them with no event loop or GUI.
QTEST_APPLESS_MAIN(TestAdapterHeadings)
#include "tst_adapter_headings.moc"
