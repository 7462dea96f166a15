#pragma once

#include "discovery/search_requests.h"
#include "discovery/vendor_table.h"
#include "main_window/ping_sweep.h"
#include "windows/design.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTimer;
class QTreeWidget;
class QUdpSocket;
class MacCells;
class SecondaryWindow;

namespace platform {
struct InterfaceAddress;
}

// The main window "Quelmar": the device list with the controls that drive the device search,
// the three search sockets and the two timers. The work that runs on threads of its own is in
// the parts it owns: the ping sweep (Thread_Bgnd_Ping1) and the MAC cells (macCells). Its
// methods run on the GUI thread only.
class Window1 final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize DesignSize{990, 318};
    static constexpr QSize MinimumSize{868, 230};
    static constexpr QSize MaximumSize{1980, 1200};

    // The live main window, created (and opened) on the first call. A call made while the
    // window is being created returns that window.
    static Window1* Instance();

    // Builds the window from its design without opening it (Instance() opens it too).
    Window1();
    // Stops and joins the sweep, the MAC lookups and the vendor file's read, and ends
    // the secondary windows still alive (they are top-level windows of their own, built on
    // the heap by their Instance()).
    ~Window1() override;
    Q_DISABLE_COPY_MOVE(Window1)

    // Controls, in their order of creation.
    QUdpSocket* UDPSocket1 = nullptr;
    QTreeWidget* Listbox_IP_List = nullptr;
    QUdpSocket* UDPSocket2 = nullptr;
    QUdpSocket* UDPSocket3 = nullptr;
    QLabel* Label1_for_Diag_feedback = nullptr;
    QTimer* Timer_Window1 = nullptr;
    QCheckBox* CheckBox_ShowMAC = nullptr;
    QCheckBox* CheckBox_ShowMACvendor = nullptr;
    QComboBox* ComboBox_IP_Interfaces = nullptr;
    QPushButton* BevelButton_Scan = nullptr;
    QPushButton* BevelButton_NetScan = nullptr;
    QPushButton* BevelButton_ShowOwnIPs = nullptr;
    QPushButton* BevelButton_Info = nullptr;
    QPushButton* BevelButton_Quit = nullptr;
    PingSweep* Thread_Bgnd_Ping1 = nullptr;
    QTimer* Timer_ChkThreads = nullptr;
    QPushButton* BevelButton_ipconfig = nullptr;

    // Handlers and methods.
    void UDPSocket1_DataAvailable(QUdpSocket* socket);
    bool Listbox_IP_List_MouseDown(QTreeWidget* list, int x, int y);
    bool Listbox_IP_List_ConstructContextualMenu(QTreeWidget* list, QMenu* base, int x, int y);
    bool Listbox_IP_List_ContextualMenuAction(QTreeWidget* list, QAction* hitItem);
    void Timer_Window1_Action(QTimer* timer);
    void CheckBox_ShowMAC_Action(QCheckBox* box);
    void CheckBox_ShowMACvendor_Action(QCheckBox* box);
    void ComboBox_IP_Interfaces_GotFocus(QComboBox* box);
    void ComboBox_IP_Interfaces_LostFocus(QComboBox* box);
    void BevelButton_Scan_Action(QPushButton* button);
    void BevelButton_NetScan_Action(QPushButton* button);
    void BevelButton_ShowOwnIPs_Action(QPushButton* button);
    void BevelButton_Info_Action(QPushButton* button);
    void BevelButton_Quit_Action(QPushButton* button);
    // Starts the sweep's worker on what GetMACbyARP noted.
    void Thread_Bgnd_Ping1_Run(PingSweep* thread);
    // The worker posts no user-interface updates: nothing to do.
    void Thread_Bgnd_Ping1_UserInterfaceUpdate(PingSweep* thread, const QList<QVariantMap>& data);
    void Timer_ChkThreads_Action(QTimer* timer);
    void BevelButton_ipconfig_Action(QPushButton* button);
    void Event_Open();
    void Event_Close();
    void DecodeAnswerString(const QByteArray& answer, const QString& ip);
    void UDP_send_main();
    void Chk_IP_interfaces();
    void UDP_send(const platform::InterfaceAddress& networkInterface);
    void GetMACbyARP();
    QString GetSingleMAC(const QString& ipAddress);
    void get_MAC_CSV_file();
    QString Get_MAC_vendor(const QString& macAddress);
    void Delete_double_listed_IP_line();
    void AddDeviceRow(const QString& ip, const QString* portText, const QString& unitText);

    // The MAC and vendor cells of the device list, with the vendor table.
    MacCells* macCells = nullptr;

    // State of the window's handlers.
    // The first fill of the interface combo box selects its first entry.
    bool Select_First_Interface = false;
    // The vendor check box's handler ignores the change that the MAC check box's handler makes.
    bool Ignore_Vendor_Action = false;
    // The device-list row under the pointer at the last mouse-down; -1 over no row.
    qint64 Clicked_Row = 0;
    // The MAC vendor table, empty until the vendor file has been read, and the index of its
    // last row (-1 when nothing was read).
    const discovery::VendorTable& MAC_Vendor_Table() const;
    int MAC_Vendor_Last() const;

    // The ping sweep's state, as the sweep holds it.
    PingSweep::State netScanState() const;
    // The sweep has ended or was cancelled.
    bool NetScanFinished() const;
    // The controls that are disabled while a sweep runs, in the order they are disabled.
    QList<QWidget*> NetScanLockedControls() const;

Q_SIGNALS:
    // Raised as each scan begins, after a deferred request as well.
    void scanStarting();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    // Creates the controls in their design order.
    void CreateControls0();
    // Connects a secondary window as its creation begins: what it reports reaches this
    // window's handlers, and it is given this window's geometry for its placement.
    void adoptSecondaryWindow(SecondaryWindow* window);
    void showListContextMenu(const QPoint& position);

    // MAC columns.
    void resetVendorCheckBox();
    // Applies a column-widths text to the device list, with the address and MAC columns at
    // least as wide as any address or MAC needs in the list's font.
    void setListColumnWidths(const QString& widths);

    // Reads up to `most` waiting datagrams of a search socket (all when negative) and decodes
    // every one that is not our own request come back.
    void takeAnswers(QUdpSocket* socket, int most);

    // Ping sweep.
    // Cancel of the please-wait window: the sweep ends at its harvest, when the worker has
    // stopped or at the next tick of Timer_ChkThreads, whichever comes first.
    void netScanCancelRequested();
    // The worker has stopped: the harvest comes now rather than at the next tick.
    void pingWorkerStopped();

    design::Anchors m_anchors{DesignSize};
    // Set while a quit is asked for, and kept once it was carried out: nothing more is sent then.
    bool m_quitting = false;
    QList<QPointer<SecondaryWindow>> m_secondaryWindows;

    // Device search: a scan asked for while one is sending runs once, right after it.
    bool m_scanSending = false;
    bool m_scanPending = false;
    // When the events after the latest send are due to end: a slice of answers stops there,
    // so that the next request is not held up by more than one datagram's work.
    QDeadlineTimer m_sendWindowEnds{QDeadlineTimer::Forever};
    // The addresses the latest scan's requests leave from.
    QList<QHostAddress> m_requestSources;
    // Sources no device answers from, for the latest scan's subnets.
    discovery::ImpossibleSources m_impossibleSources;

    // The row noted in Clicked_Row at the last mouse-down and the address it held then (empty
    // over no row).
    struct ClickedDevice
    {
        qint64 row = -1;
        QString address;
    };
    ClickedDevice m_clickedDevice;
};
