// The subnet ping sweep: started and harvested on the GUI thread, run on Thread_Bgnd_Ping1.
#include "main_window/window1.h"

#include "discovery/arp_lookup.h"
#include "discovery/sweep_rules.h"
#include "platform/shell_command_runner.h"
#include "windows/window_wait_for_ping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

Window1::NetScanState Window1::netScanState() const
{
    QMutexLocker lock(&m_netScanMutex);
    return m_netScan;
}

QList<QWidget*> Window1::NetScanLockedControls() const
{
    return {BevelButton_Scan, BevelButton_NetScan, ComboBox_IP_Interfaces,
            BevelButton_ShowOwnIPs, BevelButton_Info, BevelButton_Quit};
}

void Window1::BevelButton_NetScan_Action(QPushButton*)
{
    Window_Wait_for_Ping* wait = Window_Wait_for_Ping::Instance();
    connect(wait, &Window_Wait_for_Ping::cancelRequested, this, &Window1::netScanCancelRequested,
            Qt::UniqueConnection);
    wait->show();
    wait->Label_ScanStatus->setText(QString());
    {
        QMutexLocker lock(&m_netScanMutex);
        m_netScan.NetScanResults.clear();
    }
    Listbox_IP_List->clear();
    repaint();
    Instance()->GetMACbyARP();
}

void Window1::GetMACbyARP()
{
    const QString range = ComboBox_IP_Interfaces->currentText();
    {
        QMutexLocker lock(&m_netScanMutex);
        m_netScan.NetScanRange = range;
        m_netScan.NetScanWithMAC = CheckBox_ShowMAC->isChecked();
        m_netScan.NetScanWithVendor = CheckBox_ShowMACvendor->isChecked();
    }
    Window_Wait_for_Ping::Instance()->setWindowTitle(range);
    for (QWidget* control : NetScanLockedControls())
        control->setEnabled(false);
    repaint();
    Timer_ChkThreads->start();
    startPingThread();
}

void Window1::startPingThread()
{
    if (Thread_Bgnd_Ping1->isRunning()) {
        m_pingThreadStartPending = true; // started by pingThreadFinished
        return;
    }
    m_pingThreadStartPending = false;
    Thread_Bgnd_Ping1->start();
}

void Window1::pingThreadFinished()
{
    // A sweep started while a cancelled worker still wound down starts now.
    if (m_pingThreadStartPending) {
        startPingThread();
        return;
    }
    // The sweep is over: its harvest comes now rather than up to 500 ms later.
    if (Timer_ChkThreads->isActive() && NetScanFinished)
        Timer_ChkThreads_Action(Timer_ChkThreads);
}

void Window1::netScanCancelRequested()
{
    NetScanFinished = true;
    Thread_Bgnd_Ping1->requestInterruption();
    // A worker that waited for its cancelled predecessor is not started any more.
    m_pingThreadStartPending = false;
}

// Runs on the sweep thread: no widget is touched here. Every write to the shared state is made
// under the lock and only while no stop was asked for, so a cancelled worker writes nothing
// more, not even into the state of the sweep that follows.
void Window1::Thread_Bgnd_Ping1_Run(PingThread* thread)
{
    platform::ShellCommandRunner runner;

    NetScanState start;
    {
        QMutexLocker lock(&m_netScanMutex);
        start = m_netScan;
    }
    // Writes under the lock unless a stop was asked for; false when it was.
    const auto write = [this, thread](const auto& change) {
        QMutexLocker lock(&m_netScanMutex);
        if (thread->isInterruptionRequested())
            return false;
        change();
        return true;
    };

    // A range that gives no base (typed text) ends the sweep without a command.
    const std::optional<QString> base = discovery::sweepBase(start.NetScanRange);
    if (base) {
        // Wake-up: every host once, so that the ARP table knows the hosts that are there.
        for (int host = discovery::FirstSweepHost; host <= discovery::LastSweepHost; ++host) {
            const QString address = discovery::sweepHostAddress(*base, host);
            runner.setRunLimit(discovery::WakeUpRunLimitMs);
            if (!write([&] { m_netScan.NetScanCurrentIP = address; }))
                return;
            runner.execute(discovery::sweepPingCommand(address));
            if (thread->isInterruptionRequested())
                return;
        }

        // Verification: each neighbour of the range that the table lists, once more.
        runner.setRunLimit(discovery::VerifyRunLimitMs);
        runner.execute(QStringLiteral("arp -a"));
        const QString arpOutput = runner.result();
        for (QStringView line : discovery::arpEntryLines(arpOutput)) {
            if (thread->isInterruptionRequested())
                return;
            const std::optional<discovery::SweepCandidate> candidate = discovery::sweepCandidate(line, *base);
            if (!candidate)
                continue;
            runner.setRunLimit(discovery::VerifyRunLimitMs);
            runner.execute(discovery::sweepPingCommand(candidate->addressField));
            if (thread->isInterruptionRequested())
                return;
            if (!discovery::pingAnswered(runner.result(), candidate->addressField))
                continue;

            discovery::SweepRow row{candidate->addressField, {}, {}};
            if (start.NetScanWithMAC) {
                row.mac = candidate->mac;
                // The vendor of the MAC that a fresh lookup of the address finds; a neighbour
                // without a MAC has none to look up.
                if (start.NetScanWithVendor && !row.mac.isEmpty()) {
                    const QString mac = GetSingleMAC(candidate->addressField);
                    if (!mac.isEmpty())
                        row.vendor = Get_MAC_vendor(mac);
                }
            }
            if (!write([&] { m_netScan.NetScanResults.append(row); }))
                return;
        }
    }

    write([this] { NetScanFinished = true; });
}

void Window1::Thread_Bgnd_Ping1_UserInterfaceUpdate(PingThread*, const QList<QVariantMap>&)
{
}

void Window1::Timer_ChkThreads_Action(QTimer*)
{
    Window_Wait_for_Ping* wait = Window_Wait_for_Ping::Instance();
    if (wait->isVisible()) {
        wait->Label_ScanStatus->setText(netScanState().NetScanCurrentIP);
        wait->repaint();
    }
    if (!NetScanFinished)
        return;

    QList<discovery::SweepRow> rows;
    {
        // Under the lock: a cancelled worker may be writing a row right now.
        QMutexLocker lock(&m_netScanMutex);
        rows = m_netScan.NetScanResults;
        NetScanFinished = false;
    }
    const bool withMac = CheckBox_ShowMAC->isChecked();
    const bool withVendor = withMac && CheckBox_ShowMACvendor->isChecked();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const discovery::SweepRow& row : std::as_const(rows)) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, row.addressField);
        if (withMac)
            item->setText(3, row.mac);
        if (withVendor)
            item->setText(4, row.vendor);
        items.append(item);
    }
    Listbox_IP_List->addTopLevelItems(items);

    m_pingThreadStartPending = false; // the sweep is over, whether its worker ever ran or not
    wait->setVisible(false);
    for (QWidget* control : NetScanLockedControls())
        control->setEnabled(true);
    Timer_ChkThreads->stop();
}
