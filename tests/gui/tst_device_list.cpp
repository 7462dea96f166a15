// The device list's upkeep as answers come in: one row per address, the latest answer
// winning, and the MAC columns filled as the boxes say. No socket: answers are handed to the
// window directly and the runner's commands are answered by a stand-in.
#include "common/device_answers.h"
#include "common/isolation.h"
#include "common/oracles.h"
#include "common/vendor_fixture.h"
#include "main_window/mac_cells.h"
#include "main_window/window1.h"
#include "platform/shell_command_runner.h"

#include <QCheckBox>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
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
    void manyAnswersKeepOneRowPerAddress_data();
    void manyAnswersKeepOneRowPerAddress();
    void rowsOfOthersRemovedAsByAWalk();
    void controlCharactersShownOnOneLine_data();
    void controlCharactersShownOnOneLine();
};

namespace {
// The list's upkeep the long way: append, then walk from the top for the first older row of
// the same address (ASCII letters without regard to case) and remove it.
void appendAndRemoveOlder(QList<QPair<QString, QString>>& rows, const QString& address, const QString& unit)
{
    rows.append({address, unit});
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        if (testsupport::equalsIgnoringAsciiCase(rows.at(i).first, address)) {
            rows.removeAt(i);
            return;
        }
    }
}

QStringList addressAndUnit(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(2);
    return rows;
}

QStringList addressAndUnit(const QList<QPair<QString, QString>>& rows)
{
    QStringList texts;
    for (const auto& [address, unit] : rows)
        texts << address + QLatin1Char('|') + unit;
    return texts;
}
} // namespace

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
    // The row is there at once; its MAC cells follow from the lookup thread.
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 1);
    QTRY_VERIFY(w.macCells->settled());
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = w.Listbox_IP_List->topLevelItem(0);
    QCOMPARE(row->text(3), showMac ? QStringLiteral("02-AA-BB-CC-DD-EE") : QString());
    QCOMPARE(row->text(4), showMac && showVendor ? QStringLiteral("Example Devices") : QString());
    // One reading of the neighbour table serves the MAC cell and the vendor cell.
    QCOMPARE(arpRuns, showMac ? 1 : 0);
}

// Thousands of answers from addresses that repeat, in any letter case: the list is row for
// row what the walk from the top gives, with one row per address.
void TestDeviceList::manyAnswersKeepOneRowPerAddress_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("answers");
    QTest::newRow("few addresses, many answers") << 5 << 2000;
    QTest::newRow("many addresses") << 400 << 3000;
    QTest::newRow("every answer a new address") << 3000 << 3000;
}

void TestDeviceList::manyAnswersKeepOneRowPerAddress()
{
    QFETCH(int, addresses);
    QFETCH(int, answers);
    QRandomGenerator random(uint(addresses * 7919 + answers));
    Window1 w;
    QList<QPair<QString, QString>> expected;
    for (int n = 0; n < answers; ++n) {
        const int k = addresses == answers ? n : int(random.bounded(addresses));
        QString address = QStringLiteral("fd00::%1").arg(k, 0, 16);
        if (random.bounded(2))
            address = address.toUpper();
        const QByteArray name = "Unit" + QByteArray::number(n);
        w.DecodeAnswerString(cpuAnswer(name), address);
        appendAndRemoveOlder(expected, address, QString::fromLatin1(name) + QStringLiteral(", mode=RUN, DHCP=on"));
    }
    QCOMPARE(addressAndUnit(w.Listbox_IP_List), addressAndUnit(expected));
    QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), qMin(addresses, answers));
}

// Rows that others add (the sweep lists what it finds as it finds it: no duplicate removal,
// its address field padded or not), change or remove are found as a walk would find them.
void TestDeviceList::rowsOfOthersRemovedAsByAWalk()
{
    Window1 w;
    QTreeWidget* list = w.Listbox_IP_List;
    QList<QPair<QString, QString>> expected;
    const auto addOther = [&](const QString& address) {
        auto* item = new QTreeWidgetItem(list); // added first, its text set after
        item->setText(0, address);
        expected.append({address, QString()});
    };
    const auto answer = [&](const QString& address, const QByteArray& name) {
        w.DecodeAnswerString(cpuAnswer(name), address);
        appendAndRemoveOlder(expected, address, QString::fromLatin1(name) + QStringLiteral(", mode=RUN, DHCP=on"));
    };
    answer("192.168.100.200", "Scan");
    addOther("192.168.100.200"); // 15 characters: no padding, the same text
    addOther("192.168.100.200");
    addOther("10.0.0.7       ");
    addOther("10.0.0.8");
    answer("10.0.0.7", "Padded is another address");
    answer("192.168.100.200", "Again"); // removes the scan's own row, the topmost
    answer("192.168.100.200", "Again 2"); // then the others', top to bottom
    QCOMPARE(addressAndUnit(list), addressAndUnit(expected));

    // An address changed in place, a row taken out, rows put in above others.
    list->topLevelItem(0)->setText(0, QStringLiteral("10.0.0.9"));
    expected[0].first = QStringLiteral("10.0.0.9");
    delete list->takeTopLevelItem(1);
    expected.removeAt(1);
    auto* inserted = new QTreeWidgetItem;
    inserted->setText(0, QStringLiteral("10.0.0.8"));
    list->insertTopLevelItem(0, inserted);
    expected.prepend({QStringLiteral("10.0.0.8"), QString()});
    answer("10.0.0.9", "Renamed");
    answer("10.0.0.8", "Inserted above");
    answer("10.0.0.8", "Next");
    QCOMPARE(addressAndUnit(list), addressAndUnit(expected));

    // Emptied by others: nothing old is found.
    list->clear();
    expected.clear();
    answer("10.0.0.8", "After");
    answer("10.0.0.8", "After 2");
    QCOMPARE(addressAndUnit(list), addressAndUnit(expected));
}

// A name with line feeds and other controls in it: the list keeps it as received, but shows it
// on one line with the controls made visible, so the rows keep a one-line height.
void TestDeviceList::controlCharactersShownOnOneLine_data()
{
    QTest::addColumn<bool>("oddRowFirst"); // the rows take the first row's height
    QTest::newRow("odd name in the first row") << true;
    QTest::newRow("odd name in a later row") << false;
}

void TestDeviceList::controlCharactersShownOnOneLine()
{
    QFETCH(bool, oddRowFirst);
    const QString port = QStringLiteral("9094");
    const QString oddName = QStringLiteral("Unit") + QString(250, QLatin1Char('\n')) + QStringLiteral("\r\t\x1b\u2028end");

    // A one-line row's height, in a list of plain rows.
    Window1 plain;
    plain.AddDeviceRow(QStringLiteral("10.0.0.1"), &port, QStringLiteral("FP7"));
    plain.AddDeviceRow(QStringLiteral("10.0.0.2"), &port, QStringLiteral("FP0"));
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const int oneLine = plain.Listbox_IP_List->visualItemRect(plain.Listbox_IP_List->topLevelItem(1)).height();
    QVERIFY(oneLine > 0);

    Window1 w;
    QTreeWidget* list = w.Listbox_IP_List;
    if (oddRowFirst)
        w.AddDeviceRow(QStringLiteral("10.0.0.3"), &port, oddName);
    w.AddDeviceRow(QStringLiteral("10.0.0.1"), &port, QStringLiteral("FP7"));
    if (!oddRowFirst)
        w.AddDeviceRow(QStringLiteral("10.0.0.3"), &port, oddName);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QTreeWidgetItem* odd = list->findItems(QStringLiteral("10.0.0.3"), Qt::MatchExactly, 0).value(0);
    QVERIFY(odd);
    QCOMPARE(odd->text(2), oddName); // kept as received
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        QCOMPARE(list->visualItemRect(list->topLevelItem(row)).height(), oneLine);
    // The height the list's cells ask for, whatever the list does with it.
    QStyleOptionViewItem option;
    option.initFrom(list);
    const QModelIndex oddCell = list->model()->index(list->indexOfTopLevelItem(odd), 2);
    QCOMPARE(list->itemDelegate()->sizeHint(option, oddCell).height(),
             list->itemDelegate()->sizeHint(option, oddCell.siblingAtColumn(0)).height());

    // What the cell shows: one line, the controls as their pictures.
    auto* delegate = qobject_cast<QStyledItemDelegate*>(list->itemDelegate());
    QVERIFY(delegate);
    const QString shown = delegate->displayText(odd->data(2, Qt::DisplayRole), QLocale());
    QCOMPARE(shown.size(), oddName.size());
    QVERIFY(shown.startsWith(QStringLiteral("Unit\u240A\u240A")));
    QVERIFY(shown.endsWith(QStringLiteral("\u240D\u2409\u241B\uFFFDend")));
}

QTEST_MAIN(TestDeviceList)
#include "tst_device_list.moc"
