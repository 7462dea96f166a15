// The subnet ping sweep as the window drives it: started and harvested here, on the GUI thread;
// run by Thread_Bgnd_Ping1 (PingSweep) on its own thread.
#include "main_window/window1.h"

#include "windows/window_wait_for_ping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

// Whether the worker has marked its sweep ended; the flag stays set until Timer_ChkThreads_Action
// clears it after taking the results.
PingSweep::State Window1::netScanState() const
{
    return Thread_Bgnd_Ping1->state();
}

bool Window1::NetScanFinished() const
{
    return Thread_Bgnd_Ping1->ended();
}

// GetMACbyARP disables this list and the harvest in Timer_ChkThreads_Action enables the same list
// again, so a control added here is locked and released together.
QList<QWidget*> Window1::NetScanLockedControls() const
{
    return {BevelButton_Scan, BevelButton_NetScan, ComboBox_IP_Interfaces,
            BevelButton_ShowOwnIPs, BevelButton_Info, BevelButton_Quit};
}

void Window1::BevelButton_NetScan_Action(QPushButton*)
{
    Window_Wait_for_Ping* wait = Window_Wait_for_Ping::Instance();
    // UniqueConnection: the button is pressed for every sweep, and each repeated connect would
    // otherwise call netScanCancelRequested once more for a single cancel.
    connect(wait, &Window_Wait_for_Ping::cancelRequested, this, &Window1::netScanCancelRequested,
            Qt::UniqueConnection);
    wait->show();
    wait->showStatus(QString());
    // Old results and rows go before the sweep starts, so the list shows only this sweep's
    // answers.
    Thread_Bgnd_Ping1->clearResults();
    Listbox_IP_List->clear();
    repaint();
    Instance()->GetMACbyARP();
}

void Window1::GetMACbyARP()
{
    // Noted before the controls are locked: the combo box's loss of focus may change its text.
    const QString range = ComboBox_IP_Interfaces->currentText();
    Thread_Bgnd_Ping1->prepare(range, CheckBox_ShowMAC->isChecked(), CheckBox_ShowMACvendor->isChecked());
    Window_Wait_for_Ping::Instance()->showRange(range);
    for (QWidget* control : NetScanLockedControls())
        control->setEnabled(false);
    repaint();
    // Started before the sweep because pingWorkerStopped harvests only while this timer is active.
    Timer_ChkThreads->start();
    Thread_Bgnd_Ping1_Run(Thread_Bgnd_Ping1);
}

void Window1::Thread_Bgnd_Ping1_Run(PingSweep* thread)
{
    thread->sweep();
}

// Nothing to do: rows reach the list only at the harvest, once the sweep has ended.
void Window1::Thread_Bgnd_Ping1_UserInterfaceUpdate(PingSweep*, const QList<QVariantMap>&)
{
}

void Window1::pingWorkerStopped()
{
    // Harvests at once instead of at the next tick; the harvest stops the timer, so a later stop
    // notice does nothing.
    if (Timer_ChkThreads->isActive() && NetScanFinished())
        Timer_ChkThreads_Action(Timer_ChkThreads);
}

void Window1::netScanCancelRequested()
{
    Thread_Bgnd_Ping1->cancel();
}

void Window1::Timer_ChkThreads_Action(QTimer*)
{
    Window_Wait_for_Ping* wait = Window_Wait_for_Ping::Instance();
    if (wait->isVisible()) {
        wait->showStatus(netScanState().NetScanCurrentIP);
        wait->repaint();
    }
    if (!NetScanFinished())
        return;

    // Read once the end is seen: the worker's last write comes before it.
    const QList<discovery::SweepRow> rows = netScanState().NetScanResults;
    // Cleared right after the read, so that a later check does not list the same rows a second
    // time.
    Thread_Bgnd_Ping1->clearEnded();
    const bool withMac = CheckBox_ShowMAC->isChecked();
    // Vendor text only with MAC text. With MAC ticked and vendor not, a row gets text in column 3
    // only.
    const bool withVendor = withMac && CheckBox_ShowMACvendor->isChecked();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const discovery::SweepRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, row.addressField);
        if (withMac)
            item->setText(3, row.mac);
        if (withVendor)
            item->setText(4, row.vendor);
        items.append(item);
    }
    Listbox_IP_List->addTopLevelItems(items);

    wait->setVisible(false);
    for (QWidget* control : NetScanLockedControls())
        control->setEnabled(true);
    Timer_ChkThreads->stop();
}
