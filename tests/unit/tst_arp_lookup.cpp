#include "discovery/arp_lookup.h"

#include <QTest>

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
        QCOMPARE(discovery::macFromArpOutput(output, address), mac);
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
