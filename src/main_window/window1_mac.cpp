// MAC lookup, the vendor table and the MAC columns.
#include "main_window/window1.h"

#include "discovery/mac_lookup.h"
#include "discovery/vendor_table.h"
#include "platform/message_box.h"
#include "platform/shell_command_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

// Also called for the sweep's rows; the lookup itself is discovery::lookUpMac, which the
// sweep thread calls directly.
QString Window1::GetSingleMAC(const QString& ipAddress)
{
    platform::ShellCommandRunner runner;
    const discovery::MacLookup found = discovery::lookUpMac(runner, ipAddress);
    if (found.arpErrorCode != 0)
        platform::showMessage(QStringLiteral("Error in shell_cmd = 'arp -a '") + QString::number(found.arpErrorCode));
    return found.mac;
}

QString Window1::Get_MAC_vendor(const QString& macAddress)
{
    if (MAC_Vendor_Last < 0)
        return {};
    return m_vendorTable.vendorOf(macAddress);
}

void Window1::get_MAC_CSV_file()
{
    discovery::VendorTable& table = m_vendorTable;
    table.clear();
    MAC_Vendor_Last = -1;

    const QString directory = QDir::currentPath();
    if (directory.isEmpty())
        return;
    const QString path = QDir(directory).absoluteFilePath(QLatin1String(discovery::VendorFileName));
    if (!QFileInfo::exists(path)) {
        platform::showMessage(QDir::toNativeSeparators(path) + QStringLiteral(" does not exist."));
        return;
    }
    // A file that is there but cannot be read (permissions, a folder of that name) leaves the
    // vendor column just as empty as a missing one: say so the same way.
    QFile file(path);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        platform::showMessage(QDir::toNativeSeparators(path) + QStringLiteral(" cannot be read."));
        return;
    }
    table.load(content);
    MAC_Vendor_Last = int(table.size()) - 1;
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
