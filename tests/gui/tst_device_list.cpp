// The device list's upkeep as answers come in: one row per address, the latest answer
// winning, and the MAC columns filled as the boxes say. No socket: answers are handed to the
// window directly and the runner's commands are answered by a stand-in.
#include "common/device_answers.h"
#include "common/isolation.h"
#include "common/vendor_fixture.h"
#include "main_window/window1.h"
#include "platform/shell_command_runner.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QTest>
#include <QTreeWidget>

using testsupport::ArpTable;
using testsupport::cpuAnswer;
using testsupport::loadVendorFile;
using testsupport::listRows;
using testsupport::panelAnswer;

class TestDeviceList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }
    void cleanup() { platform::ShellCommandRunner::setBackend(nullptr); }

    void listKeepsOneRowPerAddress_data();
    void listKeepsOneRowPerAddress();
    void macColumns_data();
    void macColumns();
};

void TestDeviceList::listKeepsOneRowPerAddress_data()
{
    using Answers = QList<QPair<QString, QByteArray>>;
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("rows");

    QByteArray web148(148, 'x');
    web148.replace(0, 6, "ID123 ");
    web148.replace(20, 4, "UN74");
    QByteArray cpu84 = cpuAnswer("Cpu") + QByteArray(84 - 35, '\0');
    cpu84.replace(50, 4, "UN30");
    QByteArray cpu84Text = cpuAnswer("Cpu") + QByteArray(84 - 35, '\0');
    cpu84Text.replace(61, 5, "Panel");
    const QByteArray cpu = cpuAnswer("Cpu");

    QTest::newRow("one answer") << Answers{{"198.18.1.2", cpu}} << QStringList{"198.18.1.2|8080|Cpu, mode=RUN, DHCP=on"};
    QTest::newRow("not an answer") << Answers{{"198.18.1.2", "WhereAreYou.02"}, {"198.18.1.3", {}}} << QStringList{};
    QTest::newRow("later answer replaces, port lost")
        << Answers{{"198.18.1.2", cpu}, {"198.18.1.3", panelAnswer(406, {})}, {"198.18.1.2", panelAnswer(84, "UN31")}}
        << QStringList{"198.18.1.3|| ", "198.18.1.2||HMI device class HM504/HM507 (WinCE)"};
    QTest::newRow("middle row replaced")
        << Answers{{"a", cpu}, {"b", cpu}, {"c", cpu}, {"b", panelAnswer(148, "UN70")}}
        << QStringList{"a|8080|Cpu, mode=RUN, DHCP=on", "c|8080|Cpu, mode=RUN, DHCP=on", "b||HMI device HMx705"};
    QTest::newRow("address letters compared without case")
        << Answers{{"fd00::a", cpu}, {"FD00::A", panelAnswer(406, {})}} << QStringList{"FD00::A|| "};
    QTest::newRow("address with blanks is another address")
        << Answers{{"198.18.1.2     ", cpu}, {"198.18.1.2", panelAnswer(406, {})}}
        << QStringList{"198.18.1.2     |8080|Cpu, mode=RUN, DHCP=on", "198.18.1.2|| "};
    QTest::newRow("148 bytes with space keeps the FPWEB2 row")
        << Answers{{"198.18.1.2", web148}} << QStringList{"198.18.1.2||FPWEB2, ID=ID123, Project="};
    QTest::newRow("CPU answer of 84 bytes keeps the panel row")
        << Answers{{"198.18.1.2", cpu84}} << QStringList{"198.18.1.2||HMI device class HM510/HM513 (WinCE)"};
    QTest::newRow("CPU answer of 84 bytes, panel text starts empty")
        << Answers{{"198.18.1.2", cpu84Text}} << QStringList{"198.18.1.2||Panel "};
}

void TestDeviceList::listKeepsOneRowPerAddress()
{
    using Answers = QList<QPair<QString, QByteArray>>;
    QFETCH(Answers, answers);
    QFETCH(QStringList, rows);
    Window1 w;
    for (const auto& [ip, answer] : answers)
        w.DecodeAnswerString(answer, ip);
    QCOMPARE(listRows(w.Listbox_IP_List), rows);
}

void TestDeviceList::macColumns_data()
{
    QTest::addColumn<bool>("showMac");
    QTest::addColumn<bool>("showVendor");
    QTest::newRow("no MAC") << false << false;
    QTest::newRow("vendor ticked, MAC not") << false << true;
    QTest::newRow("MAC") << true << false;
    QTest::newRow("MAC and vendor") << true << true;
}

void TestDeviceList::macColumns()
{
    QFETCH(bool, showMac);
    QFETCH(bool, showVendor);

    int arpRuns = 0;
    platform::ShellCommandRunner::setBackend([&](const QString& line, int) {
        platform::CommandResult r;
        if (line.trimmed() == QLatin1String("arp -a")) {
            ++arpRuns;
            r.output = ArpTable;
        }
        return r;
    });

    Window1 w;
    QVERIFY(loadVendorFile(w));
    {
        // Set as a user would see them, without the handlers' rescans.
        const QSignalBlocker b1(w.CheckBox_ShowMAC);
        const QSignalBlocker b2(w.CheckBox_ShowMACvendor);
        w.CheckBox_ShowMAC->setChecked(showMac);
        w.CheckBox_ShowMACvendor->setChecked(showVendor);
    }
    w.Listbox_IP_List->setColumnCount(5);

    w.DecodeAnswerString(cpuAnswer("Cpu"), QStringLiteral("198.18.1.2"));
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = w.Listbox_IP_List->topLevelItem(0);
    QCOMPARE(row->text(3), showMac ? QStringLiteral("02-AA-BB-CC-DD-EE") : QString());
    QCOMPARE(row->text(4), showMac && showVendor ? QStringLiteral("Example Devices") : QString());
    // Each lookup reads the neighbour table once; the vendor takes a lookup of its own.
    QCOMPARE(arpRuns, showMac ? (showVendor ? 2 : 1) : 0);
}

QTEST_MAIN(TestDeviceList)
#include "tst_device_list.moc"
