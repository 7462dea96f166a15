// The own interfaces, their range lines, and the opening of the main window.
#include "main_window/window1.h"

#include "discovery/adapter_headings.h"
#include "main_window/mac_cells.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "windows/live_window.h"
#include "windows/window_diagdata.h"
#include "windows/window_placement.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

namespace {
// How long the opening waits for the window system to show the window before it scans anyway.
constexpr int ExposeWaitMs = 100;

// Quits a loop once its window is exposed; the window paints as that event is handled.
class ExposeWatch final : public QObject
{
public:
    ExposeWatch(QWindow* window, QEventLoop* loop)
        : m_window(window)
        , m_loop(loop)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            m_loop->quit();
        return false;
    }

private:
    QWindow* m_window;
    QEventLoop* m_loop;
};

// Lets window-system events run, input held back, until the window is on screen and painted
// or the time is up.
void waitUntilShown(QWidget* window, int milliseconds)
{
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible() || handle->isExposed())
        return;
    QEventLoop loop;
    ExposeWatch watch(handle, &loop);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

void Window1::Event_Open()
{
    Select_First_Interface = true;

    // Centred within the usable size as if the usable area began at the screen's corner;
    // the screen is looked up afresh for each axis.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(design::centredOrigin(screen->availableGeometry().width(), width()), y());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(x(), design::centredOrigin(screen->availableGeometry().height(), height()));
    design::fitToScreen(this);

    BevelButton_NetScan->setVisible(false);
    ComboBox_IP_Interfaces->setVisible(false);

    // The vendor file is read on a thread of its own (get_MAC_CSV_file's steps, but the
    // window paints and the first scan goes out while it is read); only its missing-file
    // message comes here and now.
    macCells->startReadingVendorFile();

    // Must exist, hidden, before the interfaces are read: the combo box is rebuilt only
    // while the own-address window is not visible. A new one is built hidden rather than
    // shown and hidden again.
    LiveWindow<Window_DiagData>::hiddenInstance()->setVisible(false);

    Chk_IP_interfaces();

    Instance()->Timer_Window1->start();
    Timer_ChkThreads->stop();

    // The window is on screen before the first request goes out. Input waits meanwhile; a
    // close that comes in ends the program before anything is sent.
    waitUntilShown(this, ExposeWaitMs);
    UDP_send_main();
}

void Window1::Chk_IP_interfaces()
{
    const QList<platform::InterfaceAddress> interfaces = platform::ownIPv4Interfaces();

    // Emptied before the command runs; a failing command leaves it empty until the next call.
    Window_DiagData::Instance()->showAddresses({}, {});

    QStringList addresses;
    addresses.reserve(interfaces.size());
    for (const platform::InterfaceAddress& entry : interfaces)
        addresses.append(entry.addressText());

    platform::ShellCommandRunner runner;
    runner.execute(QStringLiteral("ipconfig"));
    if (runner.errorCode() != 0)
        return;

    const QStringList headings =
        discovery::adapterHeadings(discovery::splitAtCarriageReturns(runner.result()), addresses);
    Window_DiagData::Instance()->showAddresses(addresses, headings);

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
    // The box is never left empty; a range the user typed after a rebuild (no row selected)
    // stays as typed.
    if (ComboBox_IP_Interfaces->currentIndex() < 0 && ComboBox_IP_Interfaces->currentText().isEmpty())
        ComboBox_IP_Interfaces->setCurrentIndex(0);
}
