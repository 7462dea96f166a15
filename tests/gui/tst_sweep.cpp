// The subnet ping sweep through the main window, with the real worker thread and a scripted
// command runner: what it pings and in which order, what it lists, progress, Cancel, and
// quitting in every phase.
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/posted_events.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "windows/live_window.h"
#include "windows/window_wait_for_ping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using platform::CommandResult;
using platform::ShellCommandRunner;

namespace {

const QString Range = QStringLiteral("192.168.1.2...254 Ethernet adapter Ethernet 2:");

QString arpLine(const QString& address, const QString& mac, const QString& type = QStringLiteral("dynamic"))
{
    return QStringLiteral("  ") + address.leftJustified(22) + mac.leftJustified(22) + type + QStringLiteral("   ");
}

QString arpBlock(const QString& ownAddress, const QStringList& lines)
{
    return QStringLiteral("\r\nInterface: %1 --- 0x3\r\n"
                          "  Internet Address      Physical Address      Type\r\n")
               .arg(ownAddress)
           + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString wakeUpLine(int host)
{
    return QStringLiteral("ping 192.168.1.%1 -n 1 -w 40").arg(host);
}

struct Run
{
    QString line;
    int limit = 0;
    QThread* thread = nullptr;
};

// Answers the sweep's commands: pings of the addresses in `answering` get a Windows reply,
// all others time out; "arp -a" gets `arp`. One command line can be held (the worker stays in
// it until released or asked to stop), so that a test acts in a phase of its choosing.
class Script
{
public:
    QString arp;
    int arpErrorCode = 0;
    QSet<QString> answering;
    QString holdAt;          // the line to hold at
    int holdOccurrence = 1;  // at its n-th run
    bool holdIgnoresStop = false; // like a command that runs on to its run limit

    std::atomic<int> held{0};
    std::atomic<bool> released{false};
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};

    void install()
    {
        ShellCommandRunner::setBackend([this](const QString& line, int limit) { return run(line, limit); });
    }

    // A list of its own, not one that shares its buffer with the list the worker appends to.
    QList<Run> runs() const
    {
        QMutexLocker lock(&m_mutex);
        QList<Run> copy;
        copy.reserve(m_runs.size());
        for (const Run& r : m_runs)
            copy.append(r);
        return copy;
    }

    QStringList lines() const
    {
        QStringList result;
        for (const Run& r : runs())
            result << r.line;
        return result;
    }

    int count(const QString& line) const { return int(lines().count(line)); }

    // Whether every thread other than the GUI thread that ran a command has ended since: none
    // of them can run another one then.
    bool workersEnded() const
    {
        QMutexLocker lock(&m_mutex);
        return m_working.isEmpty();
    }

private:
    CommandResult run(const QString& line, int limit)
    {
        QThread* const self = QThread::currentThread();
        if (self != QCoreApplication::instance()->thread()) {
            QMutexLocker lock(&m_mutex);
            if (!m_working.contains(self)) {
                m_working.insert(self);
                // Once: a thread that is started again is counted again by its next command.
                QObject::connect(
                    self, &QThread::finished, &m_context,
                    [this, self] {
                        QMutexLocker lock(&m_mutex);
                        m_working.remove(self);
                    },
                    Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
            }
        }
        const int now = ++inFlight;
        int max = maxInFlight.load();
        while (now > max && !maxInFlight.compare_exchange_weak(max, now)) {
        }
        int occurrence = 0;
        {
            QMutexLocker lock(&m_mutex);
            m_runs.append({line, limit, QThread::currentThread()});
            occurrence = int(std::count_if(m_runs.cbegin(), m_runs.cend(), [&](const Run& r) { return r.line == line; }));
        }
        if (line == holdAt && occurrence == holdOccurrence) {
            ++held;
            const QDeadlineTimer giveUp(60000);
            while (!released && (holdIgnoresStop || !QThread::currentThread()->isInterruptionRequested())
                   && !giveUp.hasExpired())
                QThread::msleep(2);
        }
        CommandResult result;
        if (line == QLatin1String("arp -a")) {
            result = {arp, arpErrorCode == 0 ? 0 : 1, arpErrorCode};
        } else if (line.startsWith(QLatin1String("ping "))) {
            const QString address = line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
            if (answering.contains(address))
                result.output = QStringLiteral("\r\nPinging %1 with 32 bytes of data:\r\n"
                                               "Reply from %1: bytes=32 time<1ms TTL=64\r\n\r\n"
                                               "Ping statistics for %1:\r\n"
                                               "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n")
                                    .arg(address);
            else
                result.output = QStringLiteral("\r\nPinging %1 with 32 bytes of data:\r\nRequest timed out.\r\n")
                                    .arg(address);
        }
        --inFlight;
        return result;
    }

    mutable QMutex m_mutex;
    QList<Run> m_runs;
    QSet<QThread*> m_working;
    QObject m_context; // of the connections to the workers' ends
};

// Aborts the test program when `seconds` pass before it is disarmed: a deadlock must fail the
// test, not hang it until the test runner's time-out.
class Watchdog
{
public:
    explicit Watchdog(int seconds, const char* what)
        : m_thread([this, seconds, what] {
            std::unique_lock lock(m_mutex);
            if (!m_disarmed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
                qFatal("deadlock: %s did not return within %d s", what, seconds);
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_disarmed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_done = false;
    std::thread m_thread;
};

// Records, in order, each time one of the watched controls is enabled or disabled.
class EnabledLog : public QObject
{
public:
    QStringList entries;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            auto* w = static_cast<QWidget*>(watched);
            entries << (w->isEnabled() ? QStringLiteral("+") : QStringLiteral("-")) + w->objectName();
        }
        return false;
    }
};

struct Row
{
    QString address;
    QString mac;
    QString vendor;
};

} // namespace

class TestSweep : public QObject
{
    Q_OBJECT

private:
    testsupport::MainWindowFixture m_window;
    std::unique_ptr<Script> m_script;
    QStringList m_messages;
    bool m_quitInMessageBox = false;

    Window_Wait_for_Ping* waitWindow() const { return LiveWindow<Window_Wait_for_Ping>::live(); }

    // The MAC column (and the vendor column) shown, as the user ticks them.
    void showColumns(bool vendor)
    {
        m_window->CheckBox_ShowMAC->setChecked(true);
        if (vendor)
            m_window->CheckBox_ShowMACvendor->setChecked(true);
    }

    void press()
    {
        QVERIFY(m_window->BevelButton_NetScan->isEnabled());
        QTest::mouseClick(m_window->BevelButton_NetScan, Qt::LeftButton);
    }

    // The end of a sweep: its harvest has run.
    bool harvested() const
    {
        return !m_window->Timer_ChkThreads->isActive() && waitWindow() && !waitWindow()->isVisible();
    }

    QList<Row> listed() const
    {
        QList<Row> rows;
        QTreeWidget* list = m_window->Listbox_IP_List;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows.append({item->text(0), item->text(3), item->text(4)});
            if (!item->text(1).isEmpty() || !item->text(2).isEmpty())
                qWarning("port or unit cell filled in row %d", i);
        }
        return rows;
    }

    QStringList listedAddresses() const
    {
        QStringList addresses;
        for (const Row& r : listed())
            addresses << r.address;
        return addresses;
    }

    void verifyUnlocked()
    {
        for (QWidget* control : m_window->NetScanLockedControls())
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!m_window->NetScanFinished());
    }

    // No further command and no message once the sweep (or the window) has ended: counted
    // again once every worker that ran a command has ended and the events it posted (a
    // message box it asked for) have been handled.
    void verifyNothingAfterTheEnd()
    {
        const qsizetype runs = m_script->runs().size();
        const qsizetype messages = m_messages.size();
        QTRY_VERIFY_WITH_TIMEOUT(m_script->workersEnded(), 20000);
        QVERIFY(testsupport::handleEventsPostedSoFar());
        QCOMPARE(m_script->runs().size(), runs);
        QCOMPARE(m_messages.size(), messages);
    }

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }

    void init()
    {
        // listed() reports a filled port or unit cell as a warning: it fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("port or unit cell filled")));
        m_script = std::make_unique<Script>();
        m_script->install();
        m_messages.clear();
        m_quitInMessageBox = false;
        // A scan over no interface sends nothing (ticking a MAC box starts one).
        platform::setInterfaceSource([] { return QList<platform::InterfaceAddress>{}; });
        platform::setMessageHook([this](const QString& text) {
            m_messages << text;
            if (m_quitInMessageBox) {
                // The user quits while the box is open.
                Watchdog watchdog(30, "ending the main window while a message box is open");
                m_window.reset();
            }
        });
        QVERIFY(m_window.enterNewFolder());
        QVERIFY(m_window.writeVendorFile("0A-1B-2C\tAlpha Controls\r\n00-1B-21\tIntel Corporate\r\n"));
        m_window.build();
        m_window->get_MAC_CSV_file();
        m_window->ComboBox_IP_Interfaces->addItem(Range);
        m_window->ComboBox_IP_Interfaces->setCurrentIndex(0);
        QVERIFY(m_window.show());
    }

    void cleanup()
    {
        if (m_script)
            m_script->released = true;
        {
            Watchdog watchdog(30, "ending the main window");
            m_window.reset();
        }
        m_window.end();
        m_script.reset();
    }

    // The whole road: every host pinged once in order, the table read once, each neighbour
    // of the range verified once, and the answering ones listed in the order of the table.
    void sweepListsTheAnsweringNeighbours()
    {
        m_script->arp = arpBlock(QStringLiteral("192.168.1.10"),
                                 {arpLine("192.168.1.1", "00-1b-21-00-00-01"),  // router: host 1
                                  arpLine("192.168.1.50", "0a-1b-2c-3d-4e-50"), // before .5: table order
                                  arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f"),
                                  arpLine("192.168.1.7", "00-1b-21-0a-0b-0c"),  // silent
                                  arpLine("192.168.1.9", "00-00-00-00-00-00", "invalid"),
                                  arpLine("192.168.10.7", "00-1b-21-0a-0b-0d"), // another range
                                  arpLine("192.168.1.255", "ff-ff-ff-ff-ff-ff", "static")})
                        + arpBlock(QStringLiteral("10.0.0.10"),
                                   {arpLine("10.0.0.2", "00-1b-21-00-00-02"),
                                    arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")}); // listed twice
        m_script->answering = {"192.168.1.1", "192.168.1.50", "192.168.1.5", "192.168.1.9", "192.168.10.7",
                               "192.168.1.255", "10.0.0.2"};
        showColumns(true);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);

        const QList<Row> rows = listed();
        QCOMPARE(listedAddresses(), (QStringList{"192.168.1.50   ", "192.168.1.5    ", "192.168.1.9    ",
                                                 "192.168.1.5    "}));
        QCOMPARE(rows.at(0).mac, QStringLiteral("0A-1B-2C-3D-4E-50"));
        QCOMPARE(rows.at(0).vendor, QStringLiteral("Alpha Controls"));
        QCOMPARE(rows.at(1).mac, QStringLiteral("0A-1B-2C-3D-4E-5F"));
        QCOMPARE(rows.at(1).vendor, QStringLiteral("Alpha Controls"));
        QCOMPARE(rows.at(2).mac, QString()); // never resolved: no MAC, no vendor
        QCOMPARE(rows.at(2).vendor, QString());
        QCOMPARE(rows.at(3).mac, QStringLiteral("0A-1B-2C-3D-4E-5F"));

        // Exactly these commands, in this order, under these run limits, all on one thread
        // that is not the GUI thread.
        QList<Run> expected;
        for (int host = 2; host <= 254; ++host)
            expected.append({wakeUpLine(host), 50});
        expected.append({"arp -a", 1000});
        const auto verify = [&](const QString& field, bool answers) {
            expected.append({"ping " + field + " -n 1 -w 40", 1000});
            if (answers) {
                expected.append({"start /min ping " + field + " -n 1", ShellCommandRunner::NoRunLimit});
                expected.append({"arp -a", ShellCommandRunner::NoRunLimit});
            }
        };
        verify("192.168.1.50   ", true);
        verify("192.168.1.5    ", true);
        verify("192.168.1.7    ", false);
        expected.append({"ping 192.168.1.9     -n 1 -w 40", 1000});
        verify("192.168.1.5    ", true);
        const QList<Run> runs = m_script->runs();
        QCOMPARE(runs.size(), expected.size());
        for (qsizetype i = 0; i < runs.size(); ++i) {
            QCOMPARE(runs.at(i).line, expected.at(i).line);
            QCOMPARE(runs.at(i).limit, expected.at(i).limit);
            QCOMPARE(runs.at(i).thread, runs.at(0).thread);
        }
        QVERIFY(runs.at(0).thread != QThread::currentThread());

        // The end state: the window hidden with the range as its title, the last address in
        // its status line, the controls enabled, the timer off, the flag clear.
        QCOMPARE(waitWindow()->windowTitle(), Range);
        QCOMPARE(waitWindow()->Label_ScanStatus->text(), QStringLiteral("192.168.1.254"));
        QCOMPARE(m_window->netScanState().NetScanCurrentIP, QStringLiteral("192.168.1.254"));
        verifyUnlocked();
        QCOMPARE(m_messages, QStringList());
    }

    // The harvest follows the worker's end at once instead of waiting for the next tick: with
    // the ticks a minute apart, the sweep (and a cancelled one) still ends.
    void harvestFollowsTheWorkersEnd_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled") << true;
    }

    void harvestFollowsTheWorkersEnd()
    {
        QFETCH(bool, cancel);
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        m_script->answering = {"192.168.1.5"};
        if (cancel)
            m_script->holdAt = wakeUpLine(9);
        m_window->Timer_ChkThreads->setInterval(60000);
        QSignalSpy ticks(m_window->Timer_ChkThreads, &QTimer::timeout);
        showColumns(false);
        press();
        if (cancel) {
            QTRY_VERIFY_WITH_TIMEOUT(m_script->held == 1, 10000);
            QTest::mouseClick(waitWindow()->PushButton1, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(ticks.size(), 0);
        QCOMPARE(listedAddresses(), cancel ? QStringList() : QStringList{"192.168.1.5    "});
        QCOMPARE(waitWindow()->Label_ScanStatus->text(), cancel ? QStringLiteral("192.168.1.9") : QStringLiteral("192.168.1.254"));
        verifyUnlocked();
    }

    // However long the table, no qualifying line is lost: two interfaces listing the whole
    // range give 506 rows.
    void noRowLostBeyondTheTableSize()
    {
        QStringList first, second;
        for (int host = 2; host <= 254; ++host) {
            const QString address = QStringLiteral("192.168.1.%1").arg(host);
            first << arpLine(address, QStringLiteral("0a-1b-2c-00-00-%1").arg(host, 2, 16, QLatin1Char('0')));
            second << arpLine(address, QStringLiteral("0a-1b-2c-01-00-%1").arg(host, 2, 16, QLatin1Char('0')));
            m_script->answering.insert(address);
        }
        m_script->arp = arpBlock("192.168.1.10", first) + arpBlock("192.168.1.11", second);
        showColumns(false);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        const QList<Row> rows = listed();
        QCOMPARE(rows.size(), 506);
        QCOMPARE(rows.at(0).address, QStringLiteral("192.168.1.2    "));
        QCOMPARE(rows.at(252).address, QStringLiteral("192.168.1.254  "));
        QCOMPARE(rows.at(253).address, QStringLiteral("192.168.1.2    "));
        QCOMPARE(rows.at(253).mac, QStringLiteral("0A-1B-2C-01-00-02"));
        QCOMPARE(rows.at(505).mac, QStringLiteral("0A-1B-2C-01-00-FE"));
    }

    // While the worker pings, the status line follows it, the please-wait window is shown
    // with the range as its title, the six controls are locked and the others are not.
    void progressAndLockedControls()
    {
        m_script->holdAt = wakeUpLine(77);
        EnabledLog log;
        for (QWidget* control : m_window->NetScanLockedControls())
            control->installEventFilter(&log);
        showColumns(false);
        m_window->Listbox_IP_List->addTopLevelItem(new QTreeWidgetItem(QStringList{"198.18.1.2"}));
        press();
        QVERIFY(waitWindow()->isVisible());
        QVERIFY(waitWindow()->isModal());
        QCOMPARE(waitWindow()->windowTitle(), Range);
        QCOMPARE(m_window->Listbox_IP_List->topLevelItemCount(), 0); // the list was emptied
        QTRY_VERIFY(m_script->held == 1);
        QTRY_COMPARE(waitWindow()->Label_ScanStatus->text(), QStringLiteral("192.168.1.77"));
        QCOMPARE(log.entries, (QStringList{"-BevelButton_Scan", "-BevelButton_NetScan", "-ComboBox_IP_Interfaces",
                                           "-BevelButton_ShowOwnIPs", "-BevelButton_Info", "-BevelButton_Quit"}));
        QVERIFY(m_window->BevelButton_ipconfig->isEnabled());
        QVERIFY(m_window->CheckBox_ShowMAC->isEnabled());
        QVERIFY(m_window->CheckBox_ShowMACvendor->isEnabled());
        QVERIFY(m_window->Listbox_IP_List->isEnabled());
        QVERIFY(m_window->Timer_ChkThreads->isActive());

        log.entries.clear();
        m_script->released = true;
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 10000);
        QCOMPARE(log.entries, (QStringList{"+BevelButton_Scan", "+BevelButton_NetScan", "+ComboBox_IP_Interfaces",
                                           "+BevelButton_ShowOwnIPs", "+BevelButton_Info", "+BevelButton_Quit"}));
    }

    // Cancel (button or Escape, once or twice) while the hosts are pinged: the worker stops
    // after the ping it is in, nothing is listed, and the sweep ends in one harvest.
    void cancelDuringWakeUp_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("presses");
        QTest::newRow("Cancel") << false << 1;
        QTest::newRow("Cancel twice before a tick") << false << 2;
        QTest::newRow("Escape") << true << 1;
    }

    void cancelDuringWakeUp()
    {
        QFETCH(bool, escape);
        QFETCH(int, presses);
        m_script->holdAt = wakeUpLine(50);
        m_script->answering = {"192.168.1.5"};
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        showColumns(false);
        press();
        QTRY_VERIFY(m_script->held == 1);
        // Escape is the window's shortcut: it reaches the window only once that is active.
        if (escape)
            QVERIFY(QTest::qWaitForWindowActive(waitWindow()));
        for (int i = 0; i < presses; ++i) {
            if (escape)
                QTest::keyClick(waitWindow(), Qt::Key_Escape);
            else
                QTest::mouseClick(waitWindow()->PushButton1, Qt::LeftButton);
        }
        QVERIFY(m_window->NetScanFinished());
        QVERIFY(waitWindow()->isVisible()); // Cancel leaves the hiding to the harvest
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(m_window->Listbox_IP_List->topLevelItemCount(), 0);
        QCOMPARE(m_script->lines().last(), wakeUpLine(50));
        verifyUnlocked();
        verifyNothingAfterTheEnd();
    }

    // Cancel while the neighbours are verified: those verified so far are listed, once.
    void cancelDuringVerification()
    {
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f"),
                                                  arpLine("192.168.1.6", "0a-1b-2c-3d-4e-60"),
                                                  arpLine("192.168.1.8", "0a-1b-2c-3d-4e-80")});
        m_script->answering = {"192.168.1.5", "192.168.1.6", "192.168.1.8"};
        m_script->holdAt = QStringLiteral("ping 192.168.1.6     -n 1 -w 40");
        showColumns(false);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(m_script->held == 1, 10000);
        QTest::mouseClick(waitWindow()->PushButton1, Qt::LeftButton);
        QTest::mouseClick(waitWindow()->PushButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(listedAddresses(), QStringList{"192.168.1.5    "});
        QCOMPARE(listed().at(0).mac, QStringLiteral("0A-1B-2C-3D-4E-5F"));
        QCOMPARE(m_script->count("ping 192.168.1.8     -n 1 -w 40"), 0);
        verifyUnlocked();
        verifyNothingAfterTheEnd();
        QCOMPARE(m_window->Listbox_IP_List->topLevelItemCount(), 1);
    }

    // Cancel while the vendor of an answered neighbour is looked up: that neighbour's row is
    // not written any more, neither before the harvest nor after it.
    void cancelDuringVendorLookup()
    {
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f"),
                                                  arpLine("192.168.1.6", "0a-1b-2c-3d-4e-60")});
        m_script->answering = {"192.168.1.5", "192.168.1.6"};
        m_script->holdAt = QStringLiteral("start /min ping 192.168.1.6     -n 1");
        showColumns(true);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(m_script->held == 1, 10000);
        QTest::mouseClick(waitWindow()->PushButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        verifyNothingAfterTheEnd();
        QCOMPARE(listedAddresses(), QStringList{"192.168.1.5    "});
        QCOMPARE(m_window->netScanState().NetScanResults.size(), 1);
    }

    // A second sweep empties the list and the table and lists anew; the status line starts
    // empty; the range is taken again.
    void secondSweepStartsAfresh()
    {
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        m_script->answering = {"192.168.1.5"};
        showColumns(false);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(listedAddresses(), QStringList{"192.168.1.5    "});

        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.6", "0a-1b-2c-3d-4e-60")});
        m_script->answering = {"192.168.1.6"};
        m_script->holdAt = wakeUpLine(3);
        m_script->holdOccurrence = 2;
        m_window->ComboBox_IP_Interfaces->setEditText(QStringLiteral("192.168.1.2...254 typed"));
        press();
        QCOMPARE(waitWindow()->Label_ScanStatus->text(), QString());
        QCOMPARE(waitWindow()->windowTitle(), QStringLiteral("192.168.1.2...254 typed"));
        QCOMPARE(m_window->Listbox_IP_List->topLevelItemCount(), 0);
        QVERIFY(m_window->netScanState().NetScanResults.isEmpty());
        m_script->released = true;
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(listedAddresses(), QStringList{"192.168.1.6    "});
    }

    // A sweep started while the cancelled worker is still in its command waits for it: never
    // two workers, and nothing of the first sweep reaches the second.
    void sweepAfterCancelWhileTheOldWorkerWindsDown()
    {
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        m_script->answering = {"192.168.1.5"};
        m_script->holdAt = QStringLiteral("ping 192.168.1.5     -n 1 -w 40");
        m_script->holdIgnoresStop = true;
        showColumns(false);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(m_script->held == 1, 10000);
        QTest::mouseClick(waitWindow()->PushButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);

        QSignalSpy ticks(m_window->Timer_ChkThreads, &QTimer::timeout);
        press();
        // A tick finds the new worker not yet started: it must not harvest.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 1, 10000);
        QVERIFY(waitWindow()->isVisible()); // no harvest without a worker having run
        m_script->released = true;
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 10000);
        QCOMPARE(m_script->maxInFlight.load(), 1);
        QCOMPARE(listedAddresses(), QStringList{"192.168.1.5    "});
        QCOMPARE(m_script->count(wakeUpLine(2)), 2);
    }

    // With the MAC box unticked at the start, no MAC and no vendor is looked up or written;
    // the boxes are read again at the harvest.
    void macBoxAtTheStartAndAtTheHarvest_data()
    {
        QTest::addColumn<bool>("macAtStart");
        QTest::addColumn<bool>("macAtHarvest");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("off at the start, on at the harvest") << false << true << "" << "";
        QTest::newRow("on at the start, off at the harvest") << true << false << "" << "";
        QTest::newRow("on at both") << true << true << "0A-1B-2C-3D-4E-5F" << "Alpha Controls";
    }

    void macBoxAtTheStartAndAtTheHarvest()
    {
        QFETCH(bool, macAtStart);
        QFETCH(bool, macAtHarvest);
        QFETCH(QString, mac);
        QFETCH(QString, vendor);
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        m_script->answering = {"192.168.1.5"};
        m_script->holdAt = wakeUpLine(254);
        showColumns(true);
        if (!macAtStart) {
            // The vendor box stays ticked: without the MAC box it still asks for nothing.
            const QSignalBlocker blocker(m_window->CheckBox_ShowMAC);
            m_window->CheckBox_ShowMAC->setChecked(false);
        }
        m_window->BevelButton_NetScan_Action(m_window->BevelButton_NetScan);
        QTRY_VERIFY(m_script->held == 1);
        {
            const QSignalBlocker blocker(m_window->CheckBox_ShowMAC);
            m_window->CheckBox_ShowMAC->setChecked(macAtHarvest);
        }
        m_script->released = true;
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);

        QCOMPARE(listedAddresses(), QStringList{"192.168.1.5    "});
        QCOMPARE(listed().at(0).mac, mac);
        QCOMPARE(listed().at(0).vendor, vendor);
        const QList<discovery::SweepRow> results = m_window->netScanState().NetScanResults;
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.at(0).mac.isEmpty(), !macAtStart);
        QCOMPARE(results.at(0).vendor.isEmpty(), !macAtStart);
        QCOMPARE(m_script->count("start /min ping 192.168.1.5     -n 1"), macAtStart ? 1 : 0);
    }

    // Typed text that gives no range: no command, no row, and the sweep ends at the next tick.
    void rangeWithoutBase_data()
    {
        QTest::addColumn<QString>("range");
        QTest::newRow("empty (after the list was rebuilt)") << "";
        QTest::newRow("text") << "my office";
        QTest::newRow("field above 255") << "300.1.1";
        QTest::newRow("two fields") << "1.2";
        QTest::newRow("shell characters") << "192.168.1;reboot;.2";
        QTest::newRow("leading zeros") << "192.168.001.2...254 ";
    }

    void rangeWithoutBase()
    {
        QFETCH(QString, range);
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        m_script->answering = {"192.168.1.5"};
        showColumns(false);
        m_window->Listbox_IP_List->addTopLevelItem(new QTreeWidgetItem(QStringList{"198.18.1.2"}));
        m_window->ComboBox_IP_Interfaces->setEditText(range);
        press();
        QCOMPARE(waitWindow()->windowTitle(), range);
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(m_window->Listbox_IP_List->topLevelItemCount(), 0);
        QCOMPARE(m_script->lines(), QStringList());
        verifyUnlocked();
    }

    // After a rebuild the box has no row selected; a range the user types there is what the
    // sweep takes, although the press on the button takes the focus from the box.
    void typedRangeSurvivesTheFocusLoss()
    {
        QComboBox* box = m_window->ComboBox_IP_Interfaces;
        box->addItem(QStringLiteral("10.0.0.5...254 Ethernet adapter Ethernet 3:"));
        box->setCurrentIndex(-1);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        box->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, QStringLiteral("1.2.3"));
        QCOMPARE(box->currentText(), QStringLiteral("1.2.3"));

        press();
        QVERIFY(!box->hasFocus()); // the button took it: the box saw its loss of focus
        QCOMPARE(m_window->netScanState().NetScanRange, QStringLiteral("1.2.3"));
        QCOMPARE(waitWindow()->windowTitle(), QStringLiteral("1.2.3"));
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(box->currentText(), QStringLiteral("1.2.3"));
        QVERIFY(m_script->lines().contains(QStringLiteral("ping 1.2.3.2 -n 1 -w 40")));
    }

    // The lookup's failing "arp -a" is reported by the GUI thread, and the sweep goes on.
    void arpFailureOfTheLookupIsShownAndTheSweepGoesOn()
    {
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        m_script->arpErrorCode = 5;
        m_script->answering = {"192.168.1.5"};
        showColumns(true);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(harvested(), 20000);
        QCOMPARE(m_messages, QStringList{"Error in shell_cmd = 'arp -a '5"});
        QCOMPARE(listed().size(), 1);
        QCOMPARE(listed().at(0).vendor, QStringLiteral("Alpha Controls"));
    }

    // Ending the main window (what the program does once Quit or the close box has ended the
    // event loop) stops and joins the worker in every phase, also while the worker waits for
    // a message box or while one is open; nothing runs or shows after that.
    void quitDuringTheSweep_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("wake-up") << "wake-up";
        QTest::newRow("reading the ARP table") << "arp";
        QTest::newRow("verification") << "verification";
        QTest::newRow("vendor lookup") << "lookup";
        QTest::newRow("waiting for a message box") << "message pending";
        QTest::newRow("message box open") << "message open";
        QTest::newRow("finished, before the harvest") << "finished";
        QTest::newRow("cancelled, before the harvest") << "cancelled";
    }

    void quitDuringTheSweep()
    {
        QFETCH(QString, phase);
        m_script->arp = arpBlock("192.168.1.10", {arpLine("192.168.1.5", "0a-1b-2c-3d-4e-5f")});
        m_script->answering = {"192.168.1.5"};
        if (phase == "wake-up")
            m_script->holdAt = wakeUpLine(100);
        else if (phase == "arp")
            m_script->holdAt = "arp -a";
        else if (phase == "verification")
            m_script->holdAt = "ping 192.168.1.5     -n 1 -w 40";
        else if (phase == "lookup")
            m_script->holdAt = "start /min ping 192.168.1.5     -n 1";
        else if (phase.startsWith("message"))
            m_script->arpErrorCode = 9;
        m_quitInMessageBox = phase == "message open";
        showColumns(true);
        press();

        if (phase == "message pending") {
            // The lookup's failing "arp -a" has returned; the worker now waits for the GUI
            // thread, which does not come round to the box before it ends the window.
            QDeadlineTimer deadline(20000);
            while (m_script->count("arp -a") < 2 && !deadline.hasExpired())
                QThread::msleep(5);
            QCOMPARE(m_script->count("arp -a"), 2);
            // Time to post its box (nothing shows that); one posted later is given up the same.
            QThread::msleep(100);
        } else if (phase == "message open") {
            QTRY_VERIFY_WITH_TIMEOUT(!m_window, 20000); // the message hook ended it
            QCOMPARE(m_messages, QStringList{"Error in shell_cmd = 'arp -a '9"});
        } else if (phase == "finished") {
            // Waited for without running the event loop, so that no tick harvests meanwhile.
            QDeadlineTimer deadline(20000);
            while (!m_window->NetScanFinished() && !deadline.hasExpired())
                QThread::msleep(5);
            QVERIFY(m_window->NetScanFinished());
            QVERIFY(waitWindow()->isVisible());
        } else if (phase == "cancelled") {
            QTest::mouseClick(waitWindow()->PushButton1, Qt::LeftButton);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_script->held == 1, 20000);
        }

        QElapsedTimer clock;
        clock.start();
        {
            Watchdog watchdog(30, "ending the main window during a sweep");
            m_window.reset();
        }
        // The worker leaves each command at its next yield point; the scripted ones return at
        // once when asked to stop.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!LiveWindow<Window_Wait_for_Ping>::live());
        verifyNothingAfterTheEnd();
        if (phase == "message pending")
            QCOMPARE(m_messages, QStringList()); // the box it waited for never comes
    }
};

QTEST_MAIN(TestSweep)
#include "tst_sweep.moc"
