// The device list's MAC cells, filled from the lookup thread: which answers are looked up, how
// one reading of the neighbour table serves a burst of them, that each reading fills the rows of
// its own address in its own list and no other, a second reading for what the first did not
// have, the message of a failed reading, once per list, and quitting
// while a lookup runs. The commands are answered by a stand-in that can hold the lookup thread
// inside "arp -a" while the test goes on.
#include "common/device_answers.h"
#include "common/isolation.h"
#include "common/ping_program.h"
#include "common/processes.h"
#include "common/posted_events.h"
#include "common/vendor_fixture.h"
#include "main_window/mac_cells.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using testsupport::cpuAnswer;
using testsupport::loadVendorFile;
using testsupport::panelAnswer;

namespace {

const QString A = QStringLiteral("198.18.1.2");
const QString B = QStringLiteral("198.18.1.3");
const QString C = QStringLiteral("198.18.1.4");
const QString D = QStringLiteral("198.18.1.5");

QString arpLine(const QString& address, const QString& mac)
{
    return QStringLiteral("  ") + address.leftJustified(22) + mac.leftJustified(22) + QStringLiteral("dynamic   \r\n");
}

QString arpTable(const QList<QPair<QString, QString>>& neighbours)
{
    QString table = QStringLiteral("\r\nInterface: 198.18.1.1 --- 0x2\r\n"
                                   "  Internet Address      Physical Address      Type\r\n");
    for (const auto& [address, mac] : neighbours)
        table += arpLine(address, mac);
    return table;
}

// The system as the lookup thread meets it: "arp -a" gives the table the test set when the
// reading begins; the commands the test holds (by the start of their line) wait at a gate.
class ScriptedSystem final
{
public:
    ScriptedSystem()
    {
        platform::ShellCommandRunner::setBackend([this](const QString& line, int) {
            std::unique_lock lock(m_mutex);
            m_lines << line;
            platform::CommandResult r;
            if (line == QLatin1String("arp -a")) {
                ++m_arpRuns;
                r.output = m_table;
                r.errorCode = m_errorCode;
            }
            if (!heldLine(line))
                return r;
            m_atGate << line;
            m_changed.notify_all();
            m_changed.wait(lock, [this, &line] { return !heldLine(line); });
            m_atGate.removeOne(line);
            return r;
        });
    }
    ~ScriptedSystem()
    {
        release();
        platform::ShellCommandRunner::setBackend(nullptr);
    }
    Q_DISABLE_COPY_MOVE(ScriptedSystem)

    void setTable(const QString& table)
    {
        const std::lock_guard lock(m_mutex);
        m_table = table;
    }
    void setErrorCode(int code)
    {
        const std::lock_guard lock(m_mutex);
        m_errorCode = code;
    }
    void hold(const QString& lineStart = QStringLiteral("arp -a"))
    {
        {
            const std::lock_guard lock(m_mutex);
            m_holding = true;
            m_held = lineStart;
        }
        m_changed.notify_all(); // a command held before may go on
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_changed.notify_all();
    }
    // Waits until a command that is held stands at the gate.
    bool waitAtGate()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] {
            return std::any_of(m_atGate.cbegin(), m_atGate.cend(), [this](const QString& l) { return heldLine(l); });
        });
    }
    bool atGate() const
    {
        const std::lock_guard lock(m_mutex);
        return !m_atGate.isEmpty();
    }
    int arpRuns() const
    {
        const std::lock_guard lock(m_mutex);
        return m_arpRuns;
    }
    QStringList pings() const
    {
        const std::lock_guard lock(m_mutex);
        QStringList addresses;
        for (const QString& line : m_lines) {
            if (line.startsWith(QLatin1String("start /min ping ")))
                addresses << line.section(QLatin1Char(' '), 3, 3);
        }
        return addresses;
    }

    QStringList waitedPings() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines.filter(QRegularExpression(QStringLiteral("^ping ")));
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QString m_table;
    int m_errorCode = 0;
    bool heldLine(const QString& line) const { return m_holding && line.startsWith(m_held); }

    bool m_holding = false;
    QString m_held;
    QStringList m_atGate;
    int m_arpRuns = 0;
    QStringList m_lines;
};

// The list as "address|unit|MAC|vendor" lines, top to bottom.
QStringList cells(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(2) + QLatin1Char('|') + item->text(3) + QLatin1Char('|')
                    + item->text(4);
    }
    return rows;
}

void showColumns(Window1& w, bool mac, bool vendor)
{
    // As the user leaves the boxes, without the scans their handlers start.
    const QSignalBlocker b1(w.CheckBox_ShowMAC);
    const QSignalBlocker b2(w.CheckBox_ShowMACvendor);
    w.CheckBox_ShowMAC->setChecked(mac);
    w.CheckBox_ShowMACvendor->setChecked(vendor);
    w.Listbox_IP_List->setColumnCount(5);
}

const QString MacA = QStringLiteral("02-AA-BB-CC-DD-EE");
const QString MacB = QStringLiteral("02-CC-DD-00-11-22");
const QString OtherMacA = QStringLiteral("00-1B-21-00-00-01");
const QString Cpu = QStringLiteral("Cpu, mode=RUN, DHCP=on");

} // namespace

class TestMacCells : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }
    void cleanup() { platform::setMessageHook(nullptr); }

    // An address listed with its MAC in this list takes that MAC at once for its later answers,
    // without a lookup; a new list looks it up again.
    void listedMacServesLaterAnswers_data()
    {
        QTest::addColumn<bool>("vendor");
        QTest::newRow("MAC") << false;
        QTest::newRow("MAC and vendor") << true;
    }
    void listedMacServesLaterAnswers()
    {
        QFETCH(bool, vendor);
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}, {B, MacB}}));
        Window1 w;
        QVERIFY(loadVendorFile(w));
        showColumns(w, true, vendor);
        const QString vendorA = vendor ? QStringLiteral("Example Devices") : QString();

        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{A + "|" + Cpu + "|" + MacA + "|" + vendorA});

        // Three more answers of A, one of each kind: each row has its cells as it is added.
        w.DecodeAnswerString(panelAnswer(84, "UN30"), A);
        QCOMPARE(cells(w.Listbox_IP_List),
                 QStringList{A + "|HMI device class HM510/HM513 (WinCE)|" + MacA + "|" + vendorA});
        w.DecodeAnswerString(panelAnswer(406, {}), A);
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{A + "|" + Cpu + "|" + MacA + "|" + vendorA});
        QVERIFY(w.macCells->settled());
        QCOMPARE(system.arpRuns(), 1);
        QCOMPARE(system.pings(), QStringList{A});

        // A new list (a scan empties it) knows no MAC yet.
        w.Listbox_IP_List->clear();
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{A + "|" + Cpu + "|" + MacA + "|" + vendorA});
        QCOMPARE(system.arpRuns(), 2);
        QCOMPARE(system.pings(), (QStringList{A, A}));
    }

    // An address the table did not have is looked up again at its next answer: its ping may
    // have brought it into the table meanwhile. (Each lookup that finds no MAC reads the table
    // a second time, after a ping that is waited for.)
    void addressWithoutMacLookedUpAgain()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{B, MacB}}));
        Window1 w;
        showColumns(w, true, false);
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{A + "|" + Cpu + "||"});
        QCOMPARE(system.arpRuns(), 2);

        system.setTable(arpTable({{B, MacB}, {A, MacA}}));
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{A + "|" + Cpu + "|" + MacA + "|"});
        QCOMPARE(system.arpRuns(), 3);
    }

    // The table did not have the address at the first reading, but has it once the address has
    // answered the ping that is waited for: the row fills from that second reading, with its
    // vendor, and without another answer. Rows the first reading filled do not wait for it.
    void addressResolvedAfterItsPingFillsItsRow()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{B, MacB}, {C, "02-00-00-00-00-0C"}}));
        Window1 w;
        // Before the window goes, so that a failure here does not leave its thread at the gate.
        const auto releaseAtEnd = qScopeGuard([&system] { system.release(); });
        QVERIFY(loadVendorFile(w));
        showColumns(w, true, true);
        // A and B gather while C's reading is held, so that one round serves both.
        system.hold();
        w.DecodeAnswerString(cpuAnswer("Cpu"), C);
        QVERIFY(system.waitAtGate());
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        w.DecodeAnswerString(cpuAnswer("Cpu"), B);
        system.hold(QStringLiteral("ping "));
        QVERIFY(system.waitAtGate());
        // The first reading is in the list while A's ping is under way.
        QTRY_COMPARE(cells(w.Listbox_IP_List),
                     (QStringList{C + "|" + Cpu + "|02-00-00-00-00-0C|", A + "|" + Cpu + "||",
                                  B + "|" + Cpu + "|" + MacB + "|Other Devices"}));
        QVERIFY(!w.macCells->settled());
        system.setTable(arpTable({{B, MacB}, {A, MacA}}));
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List),
                 (QStringList{C + "|" + Cpu + "|02-00-00-00-00-0C|", A + "|" + Cpu + "|" + MacA + "|Example Devices",
                              B + "|" + Cpu + "|" + MacB + "|Other Devices"}));
        QCOMPARE(system.waitedPings(), QStringList{QStringLiteral("ping ") + A + QStringLiteral(" -n 1 -w 500")});
        QCOMPARE(system.arpRuns(), 3);
    }

    // Answers that come while a reading is under way gather; the next reading serves them all,
    // with one ping per address and one "arp -a".
    void oneReadingServesABurst()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}, {B, MacB}, {C, "02-00-00-00-00-0C"}, {D, "02-00-00-00-00-0D"}}));
        Window1 w;
        showColumns(w, true, false);
        system.hold();
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QVERIFY(system.waitAtGate());
        for (const QString& address : {B, C, D, B, C})
            w.DecodeAnswerString(cpuAnswer("Cpu"), address);
        // The rows are listed at once, their MAC cells still empty.
        QCOMPARE(cells(w.Listbox_IP_List),
                 (QStringList{A + "|" + Cpu + "||", D + "|" + Cpu + "||", B + "|" + Cpu + "||", C + "|" + Cpu + "||"}));
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List),
                 (QStringList{A + "|" + Cpu + "|" + MacA + "|", D + "|" + Cpu + "|02-00-00-00-00-0D|",
                              B + "|" + Cpu + "|" + MacB + "|", C + "|" + Cpu + "|02-00-00-00-00-0C|"}));
        QCOMPARE(system.arpRuns(), 2);
        QCOMPARE(system.pings(), (QStringList{A, B, C, D}));
    }

    // A reading fills the row that stands for its address when it comes back: the row that
    // asked may have been replaced by a later answer meanwhile, and other rows moved.
    void readingFillsTheRowOfItsAddress()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}, {B, MacB}}));
        Window1 w;
        QVERIFY(loadVendorFile(w));
        showColumns(w, true, true);
        system.hold();
        w.DecodeAnswerString(cpuAnswer("First"), A);
        QVERIFY(system.waitAtGate());
        w.DecodeAnswerString(cpuAnswer("Cpu"), B);
        w.DecodeAnswerString(panelAnswer(84, "UN31"), A);
        w.DecodeAnswerString(cpuAnswer("Cpu"), B);
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List),
                 (QStringList{A + "|HMI device class HM504/HM507 (WinCE)|" + MacA + "|Example Devices",
                              B + "|" + Cpu + "|" + MacB + "|Other Devices"}));
    }

    // A reading asked for by a list that has been emptied since fills no row, not even the row
    // of the same address in the new list, which waits for a reading of its own.
    void readingOfAnEmptiedListFillsNoRow()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, OtherMacA}}));
        Window1 w;
        showColumns(w, true, false);
        QStringList macsSeen; // every MAC cell written after the list was emptied
        bool emptied = false;
        QObject watch;
        connect(w.Listbox_IP_List->model(), &QAbstractItemModel::dataChanged, &watch,
                [&](const QModelIndex& from) {
                    if (emptied && from.column() == 3)
                        macsSeen << w.Listbox_IP_List->topLevelItem(from.row())->text(3);
                });
        system.hold();
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QVERIFY(system.waitAtGate()); // this reading will give OtherMacA
        w.Listbox_IP_List->clear();
        emptied = true;
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        system.setTable(arpTable({{A, MacA}}));
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(system.arpRuns(), 2);
        QCOMPARE(macsSeen, QStringList{MacA});
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{A + "|" + Cpu + "|" + MacA + "|"});
        // Nor did the old reading count as this list's: a later answer takes the new MAC.
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{A + "|" + Cpu + "|" + MacA + "|"});

        // A list emptied for good: the reading that comes back finds no row to fill.
        system.hold();
        w.Listbox_IP_List->clear();
        w.DecodeAnswerString(cpuAnswer("Cpu"), B);
        QVERIFY(system.waitAtGate());
        w.Listbox_IP_List->clear();
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(w.Listbox_IP_List->topLevelItemCount(), 0);
    }

    // A row added while the MAC box was not ticked asks for no MAC, and a reading for its
    // address does not give it one; a vendor cell is filled only where the vendor was asked for.
    void rowsGetOnlyTheCellsTheyAskedFor()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}, {B, MacB}}));
        Window1 w;
        QVERIFY(loadVendorFile(w));
        showColumns(w, true, false);
        system.hold();
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        w.DecodeAnswerString(cpuAnswer("Cpu"), B);
        QVERIFY(system.waitAtGate());
        showColumns(w, false, false);
        w.DecodeAnswerString(panelAnswer(406, {}), A);
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(cells(w.Listbox_IP_List), (QStringList{B + "|" + Cpu + "|" + MacB + "|", A + "| ||"}));
    }

    // A reading whose "arp -a" reports an error fills its rows from whatever output there was
    // and says so on the GUI thread, once per device list: the other failing readings of that
    // list (here three bursts) say nothing more; the next list's first failing reading says it
    // again, and a failing reading that was asked for by a list emptied since says nothing.
    void failedReadingSaidOncePerList()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}, {B, MacB}, {C, "02-00-00-00-00-0C"}}));
        system.setErrorCode(platform::ShellCommandRunner::ErrorUnreadable);
        Window1 w;
        showColumns(w, true, false);
        QStringList messages;
        QStringList rowsAtMessage;
        platform::setMessageHook([&](const QString& text) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            messages << text;
            rowsAtMessage = cells(w.Listbox_IP_List);
        });
        const QString error = QStringLiteral("Error in shell_cmd = 'arp -a '4");
        for (const QString& address : {A, B, C}) {
            system.hold();
            w.DecodeAnswerString(cpuAnswer("Cpu"), address);
            QVERIFY(system.waitAtGate());
            system.release();
            QTRY_VERIFY(w.macCells->settled());
        }
        QCOMPARE(system.arpRuns(), 3);
        QCOMPARE(messages, QStringList{error});
        QCOMPARE(rowsAtMessage, QStringList{A + "|" + Cpu + "|" + MacA + "|"});
        QCOMPARE(cells(w.Listbox_IP_List), (QStringList{A + "|" + Cpu + "|" + MacA + "|", B + "|" + Cpu + "|" + MacB + "|",
                                                        C + "|" + Cpu + "|02-00-00-00-00-0C|"}));

        // A list emptied while its reading fails: nothing said for it.
        w.Listbox_IP_List->clear();
        system.hold();
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QVERIFY(system.waitAtGate());
        w.Listbox_IP_List->clear();
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(messages.size(), 1);

        // The next list says it once more.
        w.DecodeAnswerString(cpuAnswer("Cpu"), B);
        QTRY_VERIFY(w.macCells->settled());
        w.DecodeAnswerString(cpuAnswer("Cpu"), C);
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(messages, QStringList(2, error));
    }

    // Quitting while a lookup runs: the window's end waits for the command under way, drops
    // the lookups not begun, and nothing reaches the gone window afterwards.
    void quitWithALookupInFlight()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}}));
        int messages = 0;
        platform::setMessageHook([&messages](const QString&) { ++messages; });
        auto w = std::make_unique<Window1>();
        showColumns(*w, true, false);
        system.hold();
        w->DecodeAnswerString(cpuAnswer("Cpu"), A);
        QVERIFY(system.waitAtGate());
        for (const QString& address : {B, C, D})
            w->DecodeAnswerString(cpuAnswer("Cpu"), address);
        // Released while the window's end waits for the command (no event marks that moment).
        std::thread releaser([&system] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            system.release();
        });
        w.reset();
        // The reading under way had ended before the window was gone.
        QVERIFY(!system.atGate());
        releaser.join();
        // The lookup thread has been joined: what it posted before is all there can be.
        QVERIFY(testsupport::handleEventsPostedSoFar());
        QCOMPARE(system.pings(), QStringList{A});
        QCOMPARE(system.arpRuns(), 1);
        QCOMPARE(messages, 0);
    }

    // Quitting while a burst is being pinged: the burst ends before its next ping, and its
    // table is not read.
    void quitWhileABurstIsPinged()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}}));
        auto w = std::make_unique<Window1>();
        showColumns(*w, true, false);
        system.hold();
        w->DecodeAnswerString(cpuAnswer("Cpu"), A);
        QVERIFY(system.waitAtGate());
        for (const QString& address : {B, C, D})
            w->DecodeAnswerString(cpuAnswer("Cpu"), address);
        // The reading goes on; the next burst (B, C, D) stops at its first ping.
        system.hold(QStringLiteral("start /min ping"));
        QVERIFY(system.waitAtGate());
        QCOMPARE(system.pings(), (QStringList{A, B}));
        // Released while the window's end waits for the command (no event marks that moment).
        std::thread releaser([&system] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            system.release();
        });
        w.reset();
        QVERIFY(!system.atGate());
        releaser.join();
        QCOMPARE(system.pings(), (QStringList{A, B}));
        QCOMPARE(system.arpRuns(), 1);
    }
    // The list emptied while a round for it waits at its first ping: the lookups of that list
    // that wait are dropped, the round ends without reading the table, and the new list's
    // lookups go on.
    void lookupsOfAnEmptiedListAreDropped()
    {
        ScriptedSystem system;
        system.setTable(arpTable({{A, MacA}, {B, MacB}, {D, "02-00-00-00-00-0D"}}));
        Window1 w;
        showColumns(w, true, false);
        system.hold(QStringLiteral("start /min ping"));
        w.DecodeAnswerString(cpuAnswer("Cpu"), A);
        QVERIFY(system.waitAtGate());
        w.DecodeAnswerString(cpuAnswer("Cpu"), B);
        w.DecodeAnswerString(cpuAnswer("Cpu"), C);
        w.Listbox_IP_List->clear();
        w.DecodeAnswerString(cpuAnswer("Cpu"), D);
        system.release();
        QTRY_VERIFY(w.macCells->settled());
        QCOMPARE(system.pings(), (QStringList{A, D}));
        QCOMPARE(system.arpRuns(), 1);
        QCOMPARE(cells(w.Listbox_IP_List), QStringList{D + "|" + Cpu + "|02-00-00-00-00-0D|"});
    }

    // Without ICMP sockets each lookup leaves the system's ping program running: a flood of
    // answers from many addresses runs at most MostStartedPings of them at once, and emptying
    // the list ends those still running (and reaps them), also when no answer follows.
    void pingsOfAnEmptiedListEnd()
    {
        testsupport::PingProgram ping;
        QVERIFY(ping.ready());
        Window1 w;
        showColumns(w, true, false);
        const int answers = platform::standin::MostStartedPings + 36;
        for (int i = 0; i < answers; ++i)
            w.DecodeAnswerString(cpuAnswer("Cpu"), QStringLiteral("198.18.252.%1").arg(i + 1));
        QTRY_VERIFY_WITH_TIMEOUT(w.macCells->settled(), 20000);
        // Every start has been made; the script notes its run a little later. (The pings that
        // the lookups wait for, of the addresses the table did not have, have ended.)
        QTRY_COMPARE(ping.started(true).size(), platform::standin::MostStartedPings);
        const QMultiHash<QString, QString> pings = ping.started(true);
        for (const QString& pid : pings)
            QVERIFY2(!testsupport::processGone(pid), qPrintable(pid));

        w.Listbox_IP_List->clear();
        for (const QString& pid : pings)
            QTRY_VERIFY2_WITH_TIMEOUT(testsupport::processReaped(pid), qPrintable(pid), 5000);
        QTRY_VERIFY(w.macCells->settled());
    }
};

QTEST_MAIN(TestMacCells)
#include "tst_mac_cells.moc"
