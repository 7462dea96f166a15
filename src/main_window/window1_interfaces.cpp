// The own interfaces, their range lines, and the opening of the main window.
#include "main_window/window1.h"

#include "discovery/adapter_headings.h"
#include "discovery/window_placement.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "windows/window_diagdata.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

void Window1::Event_Open()
{
    Select_First_Interface = true;

    // Centred within the usable size as if the usable area began at the screen's corner;
    // the screen is looked up afresh for each axis.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(discovery::centredOrigin(screen->availableGeometry().width(), width()), y());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(x(), discovery::centredOrigin(screen->availableGeometry().height(), height()));

    BevelButton_NetScan->setVisible(false);
    ComboBox_IP_Interfaces->setVisible(false);

    // The vendor file is loaded on a thread of its own (get_MAC_CSV_file's steps, but the
    // window paints and the first scan goes out while it is read); only its missing-file
    // message comes here and now.
    startLoadingVendorFile();

    // Must exist, hidden, before the interfaces are read: the combo box is rebuilt only
    // while the own-address window is not visible.
    Window_DiagData::Instance()->setVisible(false);

    Chk_IP_interfaces();

    Instance()->Timer_Window1->start();
    Timer_ChkThreads->stop();

    UDP_send_main();
}

void Window1::Chk_IP_interfaces()
{
    const QList<platform::InterfaceAddress> interfaces = platform::ownIPv4Interfaces();

    Window_DiagData::Instance()->Listbox_Own_IP_Interfaces->clear();

    QStringList addresses;
    addresses.reserve(interfaces.size());
    for (const platform::InterfaceAddress& entry : interfaces)
        addresses.append(entry.addressText());

    platform::ShellCommandRunner runner;
    runner.execute(QStringLiteral("ipconfig"));
    if (runner.errorCode() != 0)
        return; // the list stays empty; the next call tries again

    const QStringList headings =
        discovery::adapterHeadings(discovery::splitAtCarriageReturns(runner.result()), addresses);

    QTreeWidget* list = Window_DiagData::Instance()->Listbox_Own_IP_Interfaces;
    for (qsizetype k = 0; k < addresses.size(); ++k) {
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, addresses.at(k));
        row->setText(1, headings.at(k));
    }

    // The range lines the user may be choosing from stay as they are while the list is shown.
    if (Window_DiagData::Instance()->isVisible())
        return;

    ComboBox_IP_Interfaces->clear();
    for (qsizetype k = 0; k < addresses.size(); ++k)
        ComboBox_IP_Interfaces->addItem(discovery::interfaceRangeLine(addresses.at(k), headings.at(k)));
    if (Select_First_Interface) {
        ComboBox_IP_Interfaces->setCurrentIndex(0);
        Select_First_Interface = false;
    } else {
        // QComboBox selects the first row added to an empty box by itself; a rebuild selects none.
        ComboBox_IP_Interfaces->setCurrentIndex(-1);
    }
}

void Window1::Timer_Window1_Action(QTimer*)
{
    if (!Window_DiagData::Instance()->isVisible())
        return;
    Chk_IP_interfaces();
    repaint();
}

void Window1::BevelButton_ShowOwnIPs_Action(QPushButton*)
{
    Chk_IP_interfaces();
    Window_DiagData::Instance()->setVisible(true);
}

void Window1::ComboBox_IP_Interfaces_GotFocus(QComboBox*)
{
}

void Window1::ComboBox_IP_Interfaces_LostFocus(QComboBox*)
{
    if (ComboBox_IP_Interfaces->currentIndex() < 0)
        ComboBox_IP_Interfaces->setCurrentIndex(0);
}
