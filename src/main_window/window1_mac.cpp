// The MAC columns, and the MAC lookup and vendor table as the window's named methods.
#include "main_window/window1.h"

#include "main_window/mac_cells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QTreeWidget>

QString Window1::GetSingleMAC(const QString& ipAddress)
{
    return lookUpSingleMac(ipAddress);
}

// The table as it stands: rows whose vendor was asked for before the file was read get it once
// it is.
QString Window1::Get_MAC_vendor(const QString& macAddress)
{
    return macCells->vendorOf(macAddress);
}

const discovery::VendorTable& Window1::MAC_Vendor_Table() const
{
    return macCells->vendorTable();
}

int Window1::MAC_Vendor_Last() const
{
    return macCells->lastVendorRow();
}

void Window1::get_MAC_CSV_file()
{
    macCells->readVendorFile();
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

namespace {
// The one of `characters` that needs the most room in `metrics`' font.
QChar widestOf(const QFontMetrics& metrics, QStringView characters)
{
    QChar widest = characters.front();
    for (QChar c : characters) {
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest))
            widest = c;
    }
    return widest;
}
} // namespace

void Window1::setListColumnWidths(const QString& widths)
{
    // Measured on the widest texts the columns can get rather than on the rows they hold, so
    // that the widths stay put as rows come and go. A sweep's address field is 15 characters:
    // a shorter address is followed by blanks, so its width lies between that of four digits
    // with eight blanks and that of twelve digits.
    const QFontMetrics metrics(Listbox_IP_List->font());
    const QChar digit = widestOf(metrics, u"0123456789");
    const QChar hex = widestOf(metrics, u"0123456789ABCDEF");
    QString address = QStringLiteral("###.###.###.###");
    QString padded = QStringLiteral("#.#.#.#        ");
    QString mac = QStringLiteral("##-##-##-##-##-##");
    address.replace(u'#', digit);
    padded.replace(u'#', digit);
    mac.replace(u'#', hex);
    const int addressWidth =
        qMax(design::cellWidthFor(Listbox_IP_List, address), design::cellWidthFor(Listbox_IP_List, padded));
    design::setColumnWidths(Listbox_IP_List, widths,
                            {addressWidth, 0, 0, design::cellWidthFor(Listbox_IP_List, mac)});
}

void Window1::CheckBox_ShowMAC_Action(QCheckBox*)
{
    // The list's columns, not the box's value, say which way to go.
    if (Listbox_IP_List->columnCount() > 3) {
        Listbox_IP_List->setColumnCount(3);
        setListColumnWidths(QStringLiteral("100,50"));
        resetVendorCheckBox();
        CheckBox_ShowMACvendor->setVisible(false);
        Listbox_IP_List->repaint();
        BevelButton_NetScan->setVisible(false);
        ComboBox_IP_Interfaces->setVisible(false);
        return;
    }
    Listbox_IP_List->setColumnCount(4);
    setListColumnWidths(QStringLiteral("100,50,300"));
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
        setListColumnWidths(QStringLiteral("100,50,300"));
        return;
    }
    Listbox_IP_List->setColumnCount(5);
    setListColumnWidths(QStringLiteral("100,50,300,120"));
    Listbox_IP_List->headerItem()->setText(4, QStringLiteral("MAC vendor"));
    UDP_send_main();
}
