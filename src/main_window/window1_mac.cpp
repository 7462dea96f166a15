// MAC lookup, the vendor table and the MAC columns.
#include "main_window/window1.h"

#include "discovery/mac_lookup.h"
#include "discovery/vendor_table.h"
#include "main_window/device_row_index.h"
#include "main_window/mac_lookup_worker.h"
#include "main_window/vendor_table_loader.h"
#include "platform/message_box.h"
#include "platform/shell_command_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

namespace {
// How long another thread waits for the vendor file's load to end before it goes on without.
constexpr int VendorLoadWaitMs = 5000;

QString arpErrorText(int errorCode)
{
    return QStringLiteral("Error in shell_cmd = 'arp -a '") + QString::number(errorCode);
}

// The vendor file's path in the current working directory; empty when none can be formed.
QString vendorFilePath()
{
    const QString directory = QDir::currentPath();
    if (directory.isEmpty())
        return {};
    return QDir(directory).absoluteFilePath(QLatin1String(discovery::VendorFileName));
}
} // namespace

// The lookup as one call: ping, then read the table, on the calling thread; the sweep thread
// calls it for each neighbour whose vendor it lists. The device list's rows are filled by
// MacLookupWorker instead, off the GUI thread, a burst of answers at a time.
QString Window1::GetSingleMAC(const QString& ipAddress)
{
    platform::ShellCommandRunner runner;
    const discovery::MacLookup found = discovery::lookUpMac(runner, ipAddress);
    if (found.arpErrorCode != 0)
        platform::showMessage(arpErrorText(found.arpErrorCode));
    return found.mac;
}

// On the GUI thread the table is taken as it stands: rows whose vendor was asked for before
// the file was loaded get it once it is (vendorFileLoaded). Other threads (the sweep) wait a
// while for a load under way, so that they never miss a vendor the file names.
QString Window1::Get_MAC_vendor(const QString& macAddress)
{
    const bool guiThread = QThread::currentThread() == thread();
    const std::shared_ptr<const discovery::VendorTable> table =
        guiThread ? m_vendorTables.current() : m_vendorTables.awaitLoaded(VendorLoadWaitMs);
    return table ? table->vendorOf(macAddress) : QString();
}

const discovery::VendorTable& Window1::MAC_Vendor_Table() const
{
    static const discovery::VendorTable none;
    const std::shared_ptr<const discovery::VendorTable> table = m_vendorTables.current();
    // The window keeps the published table alive until it publishes another.
    return table ? *table : none;
}

// Starts a load afresh: no table until it is done. Says so when the file is not there, as the
// window opens; the path to read, or empty when there is nothing to read.
QString Window1::vendorFileToLoad()
{
    MAC_Vendor_Last = -1;
    m_vendorTables.publish(nullptr);
    const QString path = vendorFilePath();
    if (path.isEmpty())
        return {};
    if (!QFileInfo::exists(path)) {
        platform::showMessage(QDir::toNativeSeparators(path) + QStringLiteral(" does not exist."));
        return {};
    }
    return path;
}

// Takes a finished read. A file that is there but cannot be read leaves the vendor column just
// as empty as a missing one: say so the same way.
bool Window1::adoptVendorFile(const VendorFileRead& read)
{
    if (!read.table) {
        MAC_Vendor_Last = -1;
        platform::showMessage(QDir::toNativeSeparators(read.path) + QStringLiteral(" cannot be read."));
        return false;
    }
    MAC_Vendor_Last = int(read.table->size()) - 1;
    return true;
}

// Loads the file now, on the calling thread.
void Window1::get_MAC_CSV_file()
{
    // A load under way ends first, and is dropped: this one replaces it.
    m_vendorLoader->wait();
    m_vendorLoader->acknowledge();
    const QString path = vendorFileToLoad();
    if (path.isEmpty())
        return;
    const VendorFileRead read = readVendorFile(path);
    if (adoptVendorFile(read))
        m_vendorTables.publish(read.table);
}

// What get_MAC_CSV_file does as the window opens, but with the reading and parsing on a thread
// of their own: the window paints and the first scan goes out meanwhile. Whether the file is
// there is asked at once, so its message still comes as the window opens.
void Window1::startLoadingVendorFile()
{
    const QString path = vendorFileToLoad();
    if (!path.isEmpty())
        m_vendorLoader->start(path);
}

void Window1::vendorFileLoaded()
{
    if (!m_vendorLoader->pending())
        return; // replaced by a load made since
    const VendorFileRead read = m_vendorLoader->acknowledge();
    if (!adoptVendorFile(read))
        return;
    // Rows that asked for their vendor before the table was there.
    for (int r = 0; r < Listbox_IP_List->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = Listbox_IP_List->topLevelItem(r);
        if ((item->data(0, MacCellsRole).toInt() & WantsVendor) && item->text(4).isEmpty() && !item->text(3).isEmpty())
            item->setText(4, read.table->vendorOf(item->text(3)));
    }
}

void Window1::setUpBackgroundWork()
{
    // Every row is one line in one font: the view need not lay out each new row's texts to
    // learn its height, which a burst of answers would otherwise pay for row by row.
    Listbox_IP_List->setUniformRowHeights(true);
    m_rowIndex = new DeviceRowIndex(Listbox_IP_List);
    m_macLookups = new MacLookupWorker(this);
    connect(m_macLookups, &MacLookupWorker::readingsReady, this, &Window1::takeMacReadings, Qt::QueuedConnection);
    m_vendorLoader = new VendorTableLoader(m_vendorTables, this);
    connect(m_vendorLoader, &VendorTableLoader::finished, this, &Window1::vendorFileLoaded, Qt::QueuedConnection);
}

void Window1::stopBackgroundWork()
{
    m_macLookups->stop();
    m_vendorLoader->wait();
    m_rowIndex->detach();
}

bool Window1::macCellsSettled() const
{
    return m_macLookups->idle() && !m_vendorLoader->pending();
}

// The MACs found by lookups for the current device list, by address key; those of an earlier
// list are dropped.
QHash<QString, QString>& Window1::currentListedMacs()
{
    if (m_listedMacsList != m_rowIndex->generation()) {
        m_listedMacs.clear();
        m_listedMacsList = m_rowIndex->generation();
    }
    return m_listedMacs;
}

// The MAC found for `ip` by a lookup for the current device list; empty when none has been.
QString Window1::listedMac(const QString& ip)
{
    return currentListedMacs().value(DeviceRowIndex::keyOf(ip));
}

void Window1::lookUpMacLater(const QString& ip)
{
    m_macLookups->lookUp(ip, m_rowIndex->generation());
}

// Fills the cells of the rows that waited for the readings, found by address: a row that was
// replaced meanwhile is gone, and its replacement waits for the same address; rows of a list
// emptied since are never touched. One reading at a time, oldest first, also when a message
// box lets the next ones in while it is open.
void Window1::takeMacReadings()
{
    MacLookupWorker::Reading reading;
    while (m_macLookups->takeReading(&reading)) {
        for (const MacLookupWorker::Found& found : std::as_const(reading.found)) {
            if (found.list != m_rowIndex->generation() || found.mac.isEmpty())
                continue;
            currentListedMacs().insert(DeviceRowIndex::keyOf(found.address), found.mac);
            const QList<QTreeWidgetItem*> rows = m_rowIndex->rowsOf(found.address);
            for (QTreeWidgetItem* item : rows) {
                const int wants = item->data(0, MacCellsRole).toInt();
                if (!(wants & WantsMac))
                    continue;
                if (item->text(3) != found.mac)
                    item->setText(3, found.mac);
                if (wants & WantsVendor)
                    item->setText(4, Get_MAC_vendor(found.mac));
            }
        }
        if (reading.arpErrorCode != 0)
            platform::showMessage(arpErrorText(reading.arpErrorCode));
    }
}

// Unticks the vendor box without its handler taking that for the user's change. Qt raises
// the change (and so the handler, which clears the flag) only when the value changes; the
// flag is cleared here as well so that it can never swallow the user's next click.
void Window1::resetVendorCheckBox()
{
    Ignore_Vendor_Action = true;
    CheckBox_ShowMACvendor->setChecked(false);
    Ignore_Vendor_Action = false;
}

void Window1::CheckBox_ShowMAC_Action(QCheckBox*)
{
    // The list's columns, not the box's value, say which way to go.
    if (Listbox_IP_List->columnCount() > 3) {
        Listbox_IP_List->setColumnCount(3);
        design::setColumnWidths(Listbox_IP_List, QStringLiteral("100,50"));
        resetVendorCheckBox();
        CheckBox_ShowMACvendor->setVisible(false);
        Listbox_IP_List->repaint();
        BevelButton_NetScan->setVisible(false);
        ComboBox_IP_Interfaces->setVisible(false);
        return;
    }
    Listbox_IP_List->setColumnCount(4);
    design::setColumnWidths(Listbox_IP_List, QStringLiteral("100,50,300"));
    Listbox_IP_List->headerItem()->setText(3, QStringLiteral("MAC"));
    resetVendorCheckBox();
    CheckBox_ShowMACvendor->setVisible(true);
    BevelButton_NetScan->setVisible(true);
    ComboBox_IP_Interfaces->setVisible(true);
    UDP_send_main();
}

void Window1::CheckBox_ShowMACvendor_Action(QCheckBox*)
{
    if (Ignore_Vendor_Action) {
        Ignore_Vendor_Action = false;
        return;
    }
    if (Listbox_IP_List->columnCount() == 5) {
        Listbox_IP_List->setColumnCount(4);
        design::setColumnWidths(Listbox_IP_List, QStringLiteral("100,50,300"));
        return;
    }
    Listbox_IP_List->setColumnCount(5);
    design::setColumnWidths(Listbox_IP_List, QStringLiteral("100,50,300,120"));
    Listbox_IP_List->headerItem()->setText(4, QStringLiteral("MAC vendor"));
    UDP_send_main();
}
