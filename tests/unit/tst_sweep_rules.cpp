/*
 * Data-driven tests pin the text rules of a network sweep: taking a three-field base from a range
 * line or from typed text, building wake-up and verification ping command lines, splitting "arp
 * -a" output into entry lines, picking candidates from those lines with their padded address
 * field, host number and MAC, and deciding from ping output whether a host answered. Each _data
 * slot fills a table, and its partner slot fetches one row at a time and compares the result of
 * one discovery function. The rows show a candidate's padded field going unchanged into a ping
 * command line and into the answer check. Two helpers build ARP lines and CRLF output as Windows
 * prints them.
 */
#include "discovery/sweep_rules.h"

#include <QTest>

using discovery::SweepCandidate;

namespace {
// One neighbour line of "arp -a": two blanks, the address left-aligned in 22 characters, the
// MAC address from character 25 on, then the type and the CR that stays before the LF.
QString arpLine(const QString& address, const QString& mac, const QString& type = QStringLiteral("dynamic"))
{
    return QStringLiteral("  ") + address.leftJustified(22) + mac.leftJustified(22) + type + QStringLiteral("   \r");
}

// Every line, the last one included, ends in CRLF, so {"a", "b"} gives "a\r\nb\r\n". An empty
// first entry gives the blank line that Windows ping prints before its header.
QString crlf(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
} // namespace

// QTest runs each slot once per row of the _data slot named after it. QFETCH reads a column by
// name, and its type must match the type given to addColumn.
class TestSweepRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The accepted rows show the rule. The text must start at its first character with three
    // dot-separated decimal fields, each 0 to 255, with no leading zero, sign or blank. After the
    // third field only a dot or the end of the text may follow, and whatever comes after that dot
    // is ignored: "10.0.0.whatever; rm -rf /" gives "10.0.0".
    void base_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("base"); // "-" for none

        QTest::newRow("range line") << "192.168.1.2...254 Ethernet adapter Ethernet:" << "192.168.1";
        QTest::newRow("range line of a 15-character address") << "192.168.100.2...254 x" << "192.168.100";
        QTest::newRow("typed, three fields only") << "172.16.5" << "172.16.5";
        QTest::newRow("typed, anything after the third field") << "10.0.0.whatever; rm -rf /" << "10.0.0";
        QTest::newRow("zeros") << "0.0.0.2...254 " << "0.0.0";
        QTest::newRow("highest fields") << "255.255.255.2...254 " << "255.255.255";

        // Empty text gives no base at all rather than an empty one.
        QTest::newRow("empty (a rebuilt box without selection)") << "" << "-";
        QTest::newRow("text") << "my network" << "-";
        QTest::newRow("two fields") << "1.2" << "-";
        QTest::newRow("field above 255") << "300.1.1" << "-";
        QTest::newRow("third field above 255") << "10.0.256.2...254 " << "-";
        QTest::newRow("leading zero") << "192.168.01.2...254 " << "-";
        QTest::newRow("empty field") << "192..1.2...254 " << "-";
        QTest::newRow("sign") << "192.168.-1.2" << "-";
        QTest::newRow("leading blank") << " 192.168.1.2...254 " << "-";
        // A blank or ';' right after the third field's digits rejects the whole text, unlike text
        // that follows the dot.
        QTest::newRow("blank inside the third field") << "192.168.1 .2" << "-";
        QTest::newRow("shell characters in the third field") << "192.168.1;reboot.2" << "-";
        QTest::newRow("command substitution") << "$(reboot).1.1" << "-";
        // Unicode counts these as decimal digits, yet a base takes only ASCII '0' to '9'.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661.\u0662.\u0663") << "-";
        QTest::newRow("four digits") << "1000.1.1" << "-";
    }

    void base()
    {
        QFETCH(QString, range);
        QFETCH(QString, base);
        const std::optional<QString> found = discovery::sweepBase(range);
        if (base == QLatin1String("-"))
            QVERIFY2(!found, qPrintable(found.value_or(QString())));
        else
            QCOMPARE(found.value_or(QStringLiteral("<none>")), base);
    }

    // sweepHostAddress joins the base and the host number in decimal, and the rows show
    // FirstSweepHost as 2 and LastSweepHost as 254. sweepPingCommand puts its argument unchanged
    // between "ping " and " -n 1 -w 40", which asks for one echo and waits 40 ms for the reply.
    void commandLines_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("line");
        QTest::newRow("first wake-up ping") << discovery::sweepHostAddress(u"192.168.1", discovery::FirstSweepHost)
                                           << "ping 192.168.1.2 -n 1 -w 40";
        QTest::newRow("last wake-up ping") << discovery::sweepHostAddress(u"192.168.1", discovery::LastSweepHost)
                                          << "ping 192.168.1.254 -n 1 -w 40";
        QTest::newRow("host number in decimal without leading zeros")
            << discovery::sweepHostAddress(u"10.0.0", 17) << "ping 10.0.0.17 -n 1 -w 40";
        // The filling blanks stay: five of them between the address and -n.
        QTest::newRow("verification of an address field") << "192.168.1.5    "
                                                          << "ping 192.168.1.5     -n 1 -w 40";
        // A 15-character address fills the whole field, so exactly one blank separates it from -n.
        QTest::newRow("verification of a 15-character field") << "192.168.100.200"
                                                             << "ping 192.168.100.200 -n 1 -w 40";
    }

    void commandLines()
    {
        QFETCH(QString, address);
        QFETCH(QString, line);
        QCOMPARE(discovery::sweepPingCommand(address), line);
    }

    // The output is split at LF only, so each piece keeps its CR. The first piece is always
    // dropped, whatever it holds; here it is a neighbour line. The closing CRLF leaves an empty
    // last piece, so the four pieces of this output become three entries: the interface line, one
    // neighbour and "". The views point into output, which must outlive them.
    void arpEntryLinesSkipLineZeroAndKeepTheCr()
    {
        const QString output = QStringLiteral("  192.168.1.9           00-11-22-33-44-55     dynamic\r\n"
                                              "Interface: 192.168.1.10 --- 0x3\r\n"
                                              "  192.168.1.5           0a-1b-2c-3d-4e-5f     dynamic\r\n");
        const QList<QStringView> lines = discovery::arpEntryLines(output);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), u"Interface: 192.168.1.10 --- 0x3\r");
        QCOMPARE(lines.at(1), u"  192.168.1.5           0a-1b-2c-3d-4e-5f     dynamic\r");
        QCOMPARE(lines.at(2), u"");
        // Empty output gives no entries at all, not a single empty one.
        QVERIFY(discovery::arpEntryLines(QString()).isEmpty());
    }

    // A candidate's field is the 15 characters from character 3 on, blanks kept, or fewer when the
    // line ends sooner. Its host is the fourth field: 2 to 254 in decimal, with no leading zero.
    // Its MAC is upper-cased, or empty when the entry is unresolved, and such a line still
    // qualifies.
    void candidate_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("qualifies");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("mac");

        QTest::newRow("neighbour, padded field, MAC in upper case")
            << arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f") << "192.168.1" << true << "192.168.1.5    " << 5
            << "0A-1B-2C-3D-4E-5F";
        QTest::newRow("host 2") << arpLine("192.168.1.2", "00-1b-21-0a-0b-0c") << "192.168.1" << true
                                << "192.168.1.2    " << 2 << "00-1B-21-0A-0B-0C";
        QTest::newRow("host 254") << arpLine("192.168.1.254", "00-1b-21-0a-0b-0c") << "192.168.1" << true
                                  << "192.168.1.254  " << 254 << "00-1B-21-0A-0B-0C";
        QTest::newRow("15-character address, no blanks") << arpLine("192.168.100.200", "00-0e-8c-a1-b2-c3", "static")
                                                         << "192.168.100" << true << "192.168.100.200" << 200
                                                         << "00-0E-8C-A1-B2-C3";
        QTest::newRow("never resolved: zeros, type invalid")
            << arpLine("192.168.1.9", "00-00-00-00-00-00", "invalid") << "192.168.1" << true << "192.168.1.9    "
            << 9 << "";
        // A MAC of all zeros is emptied whatever language the type word is in.
        QTest::newRow("zeros under another type word")
            << arpLine("192.168.1.9", "00-00-00-00-00-00", "ung\u00fcltig") << "192.168.1" << true
            << "192.168.1.9    " << 9 << "";
        // The type word "invalid" empties even a real MAC.
        QTest::newRow("type invalid") << arpLine("192.168.1.9", "0a-1b-2c-3d-4e-5f", "invalid") << "192.168.1"
                                      << true << "192.168.1.9    " << 9 << "";
        // With no MAC column, the field is just the 11 characters the line holds.
        QTest::newRow("line without MAC") << "  192.168.1.7" << "192.168.1" << true << "192.168.1.7" << 7 << "";

        QTest::newRow("host 1") << arpLine("192.168.1.1", "00-1b-21-0a-0b-0c") << "192.168.1" << false << "" << 0 << "";
        QTest::newRow("host 255") << arpLine("192.168.1.255", "ff-ff-ff-ff-ff-ff", "static") << "192.168.1" << false
                                  << "" << 0 << "";
        QTest::newRow("host 0") << arpLine("192.168.1.0", "00-1b-21-0a-0b-0c") << "192.168.1" << false << "" << 0 << "";
        QTest::newRow("another range that begins with the same digits")
            << arpLine("192.168.10.7", "00-1b-21-0a-0b-0c") << "192.168.1" << false << "" << 0 << "";
        QTest::newRow("another range, three-digit third field")
            << arpLine("192.168.100.7", "00-1b-21-0a-0b-0c") << "192.168.1" << false << "" << 0 << "";
        QTest::newRow("multicast neighbour of another range")
            << arpLine("224.0.0.22", "01-00-5e-00-00-16", "static") << "192.168.1" << false << "" << 0 << "";
        QTest::newRow("interface line") << "Interface: 192.168.1.10 --- 0x3\r" << "192.168.1" << false << "" << 0 << "";
        QTest::newRow("heading line") << "  Internet Address      Physical Address      Type\r" << "192.168.1" << false
                                      << "" << 0 << "";
        // The address must begin at character 3, after exactly two blanks. One blank shifts it,
        // and the line is refused.
        QTest::newRow("address not at character 3") << " 192.168.1.5            0a-1b-2c-3d-4e-5f     dynamic\r"
                                                    << "192.168.1" << false << "" << 0 << "";
        QTest::newRow("no fourth field") << arpLine("192.168.1.", "0a-1b-2c-3d-4e-5f") << "192.168.1" << false << ""
                                         << 0 << "";
        QTest::newRow("fourth field no number") << arpLine("192.168.1.x", "0a-1b-2c-3d-4e-5f") << "192.168.1" << false
                                                << "" << 0 << "";
        QTest::newRow("fourth field with leading zero") << arpLine("192.168.1.07", "0a-1b-2c-3d-4e-5f") << "192.168.1"
                                                        << false << "" << 0 << "";
        QTest::newRow("a fifth field") << arpLine("192.168.1.5.6", "0a-1b-2c-3d-4e-5f") << "192.168.1" << false << ""
                                       << 0 << "";
        QTest::newRow("empty line") << "" << "192.168.1" << false << "" << 0 << "";
        // An empty base refuses even a well-formed neighbour line.
        QTest::newRow("empty base") << arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f") << "" << false << "" << 0 << "";
    }

    // Field, host and MAC are compared only for rows that qualify. For refused rows the table
    // holds "", 0 and "" only to fill the columns.
    void candidate()
    {
        QFETCH(QString, line);
        QFETCH(QString, base);
        QFETCH(bool, qualifies);
        QFETCH(QString, field);
        QFETCH(int, host);
        QFETCH(QString, mac);
        const std::optional<SweepCandidate> found = discovery::sweepCandidate(line, base);
        QCOMPARE(found.has_value(), qualifies);
        if (!found)
            return;
        QCOMPARE(found->addressField, field);
        QCOMPARE(found->host, host);
        QCOMPARE(found->mac, mac);
    }

    // Real-looking outputs of "ping 192.168.1.5 -n 1 -w 40" in several Windows languages and
    // of our own stand-in; a reply counts only when it names the address and carries TTL=.
    void answered_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("answered");

        const QString a = QStringLiteral("192.168.1.5");
        QTest::newRow("English reply") << crlf({"", "Pinging 192.168.1.5 with 32 bytes of data:",
                                                "Reply from 192.168.1.5: bytes=32 time<1ms TTL=64", "",
                                                "Ping statistics for 192.168.1.5:",
                                                "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),"})
                                       << a << true;
        // Trailing blanks of a padded field are ignored, so a candidate's field can be checked as
        // it stands.
        QTest::newRow("English reply, padded address field")
            << crlf({"Reply from 192.168.1.5: bytes=32 time=3ms TTL=128"}) << "192.168.1.5    " << true;
        QTest::newRow("German reply") << crlf({"", "Ping wird ausgef\u00fchrt f\u00fcr 192.168.1.5 mit 32 Bytes Daten:",
                                               "Antwort von 192.168.1.5: Bytes=32 Zeit<1ms TTL=64", "",
                                               "Ping-Statistik f\u00fcr 192.168.1.5:",
                                               "    Pakete: Gesendet = 1, Empfangen = 1, Verloren = 0",
                                               "    (0% Verlust),"})
                                      << a << true;
        // Here a no-break space follows the address, and in the Japanese reply the address opens
        // the line. Neither the position nor the words around the address matter.
        QTest::newRow("French reply") << crlf({"", "Envoi d\u2019une requ\u00eate 'Ping'  192.168.1.5 avec 32 octets de donn\u00e9es :",
                                               "R\u00e9ponse de 192.168.1.5\u00a0: octets=32 temps<1ms TTL=64", "",
                                               "Statistiques Ping pour 192.168.1.5:",
                                               "    Paquets\u00a0: envoy\u00e9s = 1, re\u00e7us = 1, perdus = 0 (perte 0%),"})
                                      << a << true;
        QTest::newRow("Japanese reply")
            << crlf({"", "192.168.1.5 \u306b ping \u3092\u9001\u4fe1\u3057\u3066\u3044\u307e\u3059 32 \u30d0\u30a4\u30c8\u306e\u30c7\u30fc\u30bf:",
                     "192.168.1.5 \u304b\u3089\u306e\u5fdc\u7b54: \u30d0\u30a4\u30c8\u6570 =32 \u6642\u9593 <1ms TTL=64", "",
                     "192.168.1.5 \u306e ping \u7d71\u8a08:",
                     "    \u30d1\u30b1\u30c3\u30c8\u6570: \u9001\u4fe1 = 1\u3001\u53d7\u4fe1 = 1\u3001\u640d\u5931 = 0 (0% \u306e\u640d\u5931)\u3001"})
            << a << true;
        QTest::newRow("stand-in reply") << crlf({"", "Pinging 192.168.1.5 with 32 bytes of data:",
                                                 "Reply from 192.168.1.5: bytes=32 time<1ms TTL=64", "",
                                                 "Ping statistics for 192.168.1.5:",
                                                 "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),",
                                                 "Approximate round trip times in milli-seconds:",
                                                 "    Minimum = 0ms, Maximum = 0ms, Average = 0ms"})
                                        << a << true;

        // No line carries "TTL=", although the header and the statistics lines name the address.
        QTest::newRow("English time-out") << crlf({"", "Pinging 192.168.1.5 with 32 bytes of data:", "Request timed out.",
                                                   "", "Ping statistics for 192.168.1.5:",
                                                   "    Packets: Sent = 1, Received = 0, Lost = 1 (100% loss),"})
                                          << a << false;
        QTest::newRow("German time-out") << crlf({"Ping wird ausgef\u00fchrt f\u00fcr 192.168.1.5 mit 32 Bytes Daten:",
                                                  "Zeit\u00fcberschreitung der Anforderung.", "",
                                                  "Ping-Statistik f\u00fcr 192.168.1.5:",
                                                  "    Pakete: Gesendet = 1, Empfangen = 0, Verloren = 1",
                                                  "    (100% Verlust),"})
                                         << a << false;
        QTest::newRow("French time-out") << crlf({"D\u00e9lai d\u2019attente de la demande d\u00e9pass\u00e9.", "",
                                                  "Statistiques Ping pour 192.168.1.5:",
                                                  "    Paquets\u00a0: envoy\u00e9s = 1, re\u00e7us = 0, perdus = 1 (perte 100%),"})
                                         << a << false;
        QTest::newRow("Japanese time-out")
            << crlf({"\u8981\u6c42\u304c\u30bf\u30a4\u30e0\u30a2\u30a6\u30c8\u3057\u307e\u3057\u305f\u3002", "",
                     "192.168.1.5 \u306e ping \u7d71\u8a08:",
                     "    \u30d1\u30b1\u30c3\u30c8\u6570: \u9001\u4fe1 = 1\u3001\u53d7\u4fe1 = 0\u3001\u640d\u5931 = 1 (100% \u306e\u640d\u5931)\u3001"})
            << a << false;
        // Windows counts these as received ("0% loss"), but the host never answered.
        QTest::newRow("unreachable, from the PC's own stack")
            << crlf({"Pinging 192.168.1.5 with 32 bytes of data:",
                     "Reply from 192.168.1.10: Destination host unreachable.", "",
                     "Ping statistics for 192.168.1.5:",
                     "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),"})
            << a << false;
        // A router's reply names neither the address nor "TTL=".
        QTest::newRow("unreachable, from a router")
            << crlf({"Reply from 10.0.0.1: Destination net unreachable.", "",
                     "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),"})
            << a << false;
        // "TTL expired" has no "=", so it does not count as a reply.
        QTest::newRow("TTL expired in transit") << crlf({"Reply from 10.0.0.1: TTL expired in transit.",
                                                         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),"})
                                                << a << false;
        // The address must stand whole. A further digit after it makes another address, as does
        // "1." before it.
        QTest::newRow("reply of a longer address") << crlf({"Reply from 192.168.1.50: bytes=32 time<1ms TTL=64"}) << a
                                                   << false;
        QTest::newRow("reply of an address that ends with it")
            << crlf({"Reply from 1.192.168.1.5: bytes=32 time<1ms TTL=64"}) << a << false;
        // The address and "TTL=" must be on the same line. Here the header names the address, and
        // the next line carries "TTL=" for another host.
        QTest::newRow("address and TTL= on different lines")
            << crlf({"Pinging 192.168.1.5 with 32 bytes of data:", "Reply from 192.168.1.50: bytes=32 time<1ms TTL=64"})
            << a << false;
        QTest::newRow("refused command line") << crlf({"Bad ping command: wrong number of arguments."}) << a << false;
        // Output cut at the run limit holds only the header, which names the address but has no
        // "TTL=".
        QTest::newRow("cut at the run limit") << crlf({"", "Pinging 192.168.1.5 with 32 bytes of data:"}) << a << false;
        QTest::newRow("empty output") << QString() << a << false;
        // An empty address never counts as answered, even next to a complete reply line.
        QTest::newRow("empty address") << crlf({"Reply from 192.168.1.5: bytes=32 time<1ms TTL=64"}) << "" << false;
    }

    void answered()
    {
        QFETCH(QString, output);
        QFETCH(QString, address);
        QFETCH(bool, answered);
        QCOMPARE(discovery::pingAnswered(output, address), answered);
    }
};

// The rows only call functions and compare their results, so the tests run without an application
// object.
QTEST_APPLESS_MAIN(TestSweepRules)
#include "tst_sweep_rules.moc"
