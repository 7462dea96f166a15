#include "main_window/window1.h"

#include "discovery/text_rules.h"
#include "main_window/mac_cells.h"
#include "platform/close_requests.h"
#include "windows/live_window.h"
#include "windows/secondary_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

namespace {

// Watches the application object for the quit event while a quit is asked for.
class QuitWatch final : public QObject
{
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            seen = true;
        return false;
    }
};

// Shows each cell on one line: what a device sends is listed as received, but a line feed in
// its name must not make every row many lines tall (the rows take the first row's height).
class OneLineCells final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // The text as received: the base class would turn a line feed into a line separator.
        if (value.typeId() == QMetaType::QString)
            return discovery::singleLineForDisplay(value.toString());
        return QStyledItemDelegate::displayText(value, locale);
    }
};

// Asks the application to quit; returns whether the request was carried out. Qt drops it
// while no application event loop runs (it delivers no quit event then).
bool quitApplication()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QuitWatch watch;
    app->installEventFilter(&watch);
    QCoreApplication::quit();
    app->removeEventFilter(&watch);
    return watch.seen;
}
} // namespace

Window1* Window1::Instance()
{
    return LiveWindow<Window1>::instance();
}

Window1::Window1()
{
    // Registered before anything else, so that a call of Instance() made during creation
    // finds this window instead of starting a second one.
    LiveWindow<Window1>::enter(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    SecondaryWindow::setCreationHook(this, [this](SecondaryWindow* window) { adoptSecondaryWindow(window); });
    Layout();
    CreateControls();
    // The close box quits as Quit does, also while a modal window (the please-wait window of a
    // sweep, a message box) blocks this one and Qt drops the window system's request.
    platform::watchBlockedCloseRequests(this, [this] { Event_Close(); });
}

Window1::~Window1()
{
    // The lookups first, while the list they fill is still there; the sweep's worker may wait
    // for the vendor file's read, which this lets end.
    macCells->stop();
    Thread_Bgnd_Ping1->stop();
    for (const QPointer<SecondaryWindow>& window : std::as_const(m_secondaryWindows))
        delete window.data();
    LiveWindow<Window1>::leave(this);
}

void Window1::adoptSecondaryWindow(SecondaryWindow* window)
{
    m_secondaryWindows.removeAll(nullptr);
    m_secondaryWindows.append(window);
    // Frame position and size, read at the moment the window places itself.
    window->setMainWindowGeometry([main = QPointer<Window1>(this)] {
        return main ? QRect(main->pos(), main->size()) : QRect();
    });
    connect(window, &SecondaryWindow::refreshWanted, this, [this] { Timer_Window1->start(); });
    connect(window, &SecondaryWindow::deactivated, this, [this] {
        Label1_for_Diag_feedback->setText(QString());
        Timer_Window1->stop();
    });
}

void Window1::Layout()
{
    design::applyWindowDesign(this, "Window1", QStringLiteral("Quelmar"), design::FullTitleBar,
                              DesignSize, MinimumSize, MaximumSize);
}

void Window1::CreateControls()
{
    CreateControls0();
}

void Window1::CreateControls0()
{
    using namespace design;

    UDPSocket1 = new QUdpSocket(this);
    UDPSocket1->setObjectName(QStringLiteral("UDPSocket1"));
    connect(UDPSocket1, &QUdpSocket::readyRead, this, [this] { UDPSocket1_DataAvailable(UDPSocket1); });

    Listbox_IP_List = new QTreeWidget(this);
    Listbox_IP_List->setObjectName(QStringLiteral("Listbox_IP_List"));
    setUpListBox(Listbox_IP_List, {QStringLiteral("IP Address"), QStringLiteral("Port"), QStringLiteral("Unit")});
    Listbox_IP_List->setToolTip(QStringLiteral("Found Ethernet devices"));
    QFont listFont = Listbox_IP_List->font();
    listFont.setPointSize(12);
    Listbox_IP_List->setFont(listFont);
    setListColumnWidths(QStringLiteral("100,50"));
    m_anchors.place(Listbox_IP_List, {20, 54, 950, 218}, Left | Top | Right | Bottom);
    // Every row is one line in one font: the view need not lay out each new row's texts to
    // learn its height, which a burst of answers would otherwise pay for row by row.
    Listbox_IP_List->setUniformRowHeights(true);
    Listbox_IP_List->setItemDelegate(new OneLineCells(Listbox_IP_List));
    // Mouse-down must be seen for every press, before the list's own handling; a press on
    // the headings is a press in the list too (over no row).
    Listbox_IP_List->viewport()->installEventFilter(this);
    Listbox_IP_List->header()->viewport()->installEventFilter(this);
    Listbox_IP_List->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Listbox_IP_List, &QTreeWidget::customContextMenuRequested, this, &Window1::showListContextMenu);
    macCells = new MacCells(Listbox_IP_List, this);

    UDPSocket2 = new QUdpSocket(this);
    UDPSocket2->setObjectName(QStringLiteral("UDPSocket2"));
    connect(UDPSocket2, &QUdpSocket::readyRead, this, [this] { UDPSocket1_DataAvailable(UDPSocket2); });

    UDPSocket3 = new QUdpSocket(this);
    UDPSocket3->setObjectName(QStringLiteral("UDPSocket3"));
    connect(UDPSocket3, &QUdpSocket::readyRead, this, [this] { UDPSocket1_DataAvailable(UDPSocket3); });

    Label1_for_Diag_feedback = new QLabel(this);
    Label1_for_Diag_feedback->setObjectName(QStringLiteral("Label1_for_Diag_feedback"));
    Label1_for_Diag_feedback->setStyleSheet(QStringLiteral("color: #C0C0C0; background: transparent;"));
    Label1_for_Diag_feedback->setFocusPolicy(Qt::NoFocus);
    Label1_for_Diag_feedback->setTextInteractionFlags(Qt::NoTextInteraction);
    Label1_for_Diag_feedback->setWordWrap(false);
    m_anchors.place(Label1_for_Diag_feedback, {84, 298, 100, 20}, Left | Bottom);

    Timer_Window1 = new QTimer(this);
    Timer_Window1->setObjectName(QStringLiteral("Timer_Window1"));
    Timer_Window1->setInterval(1000);
    Timer_Window1->setSingleShot(false);
    connect(Timer_Window1, &QTimer::timeout, this, [this] { Timer_Window1_Action(Timer_Window1); });

    CheckBox_ShowMAC = new QCheckBox(QStringLiteral("Show  &MAC"), this);
    CheckBox_ShowMAC->setObjectName(QStringLiteral("CheckBox_ShowMAC"));
    m_anchors.place(CheckBox_ShowMAC, {20, 284, 87, 20}, Left | Bottom);
    connect(CheckBox_ShowMAC, &QCheckBox::stateChanged, this, [this] { CheckBox_ShowMAC_Action(CheckBox_ShowMAC); });

    CheckBox_ShowMACvendor = new QCheckBox(QStringLiteral("Show MAC vendor"), this);
    CheckBox_ShowMACvendor->setObjectName(QStringLiteral("CheckBox_ShowMACvendor"));
    m_anchors.place(CheckBox_ShowMACvendor, {119, 284, 137, 20}, Left | Bottom);
    CheckBox_ShowMACvendor->setVisible(false);
    connect(CheckBox_ShowMACvendor, &QCheckBox::stateChanged, this,
            [this] { CheckBox_ShowMACvendor_Action(CheckBox_ShowMACvendor); });

    ComboBox_IP_Interfaces = new QComboBox(this);
    ComboBox_IP_Interfaces->setObjectName(QStringLiteral("ComboBox_IP_Interfaces"));
    ComboBox_IP_Interfaces->setEditable(true);
    ComboBox_IP_Interfaces->setCompleter(nullptr);
    ComboBox_IP_Interfaces->setInsertPolicy(QComboBox::NoInsert);
    m_anchors.place(ComboBox_IP_Interfaces, {360, 20, 398, 22}, Top | Right);
    ComboBox_IP_Interfaces->installEventFilter(this);

    BevelButton_Scan = makeButton(this, "BevelButton_Scan", QStringLiteral("&Scan"),
                                       QStringLiteral("Scan for Panasonic devices"));
    m_anchors.place(BevelButton_Scan, {20, 20, 110, 22}, Left | Top);
    connect(BevelButton_Scan, &QPushButton::clicked, this, [this] { BevelButton_Scan_Action(BevelButton_Scan); });

    BevelButton_NetScan = makeButton(this, "BevelButton_NetScan", QStringLiteral("Scan &all at ->"),
                                          QStringLiteral("Scan for all IP devices in this IP segment"));
    m_anchors.place(BevelButton_NetScan, {263, 20, 94, 22}, Top | Right);
    connect(BevelButton_NetScan, &QPushButton::clicked, this,
            [this] { BevelButton_NetScan_Action(BevelButton_NetScan); });

    BevelButton_ShowOwnIPs = makeButton(this, "BevelButton_ShowOwnIPs", QStringLiteral("Show &Own IPs"),
                                             QStringLiteral("Show IP addresses of this computer"));
    m_anchors.place(BevelButton_ShowOwnIPs, {876, 20, 94, 22}, Top | Right);
    connect(BevelButton_ShowOwnIPs, &QPushButton::clicked, this,
            [this] { BevelButton_ShowOwnIPs_Action(BevelButton_ShowOwnIPs); });

    BevelButton_Info = makeButton(this, "BevelButton_Info", QStringLiteral("&Info"),
                                       QStringLiteral("About Quelmar"));
    m_anchors.place(BevelButton_Info, {770, 284, 94, 22}, Right | Bottom);
    connect(BevelButton_Info, &QPushButton::clicked, this, [this] { BevelButton_Info_Action(BevelButton_Info); });

    BevelButton_Quit = makeButton(this, "BevelButton_Quit", QStringLiteral("  &Quit"),
                                       QStringLiteral("Close Quelmar"));
    m_anchors.place(BevelButton_Quit, {876, 284, 94, 22}, Right | Bottom);
    connect(BevelButton_Quit, &QPushButton::clicked, this, [this] { BevelButton_Quit_Action(BevelButton_Quit); });

    Thread_Bgnd_Ping1 = new PingSweep(&lookUpSingleMac, macCells->vendorTables(), this);
    Thread_Bgnd_Ping1->setObjectName(QStringLiteral("Thread_Bgnd_Ping1"));
    connect(Thread_Bgnd_Ping1, &PingSweep::workerStopped, this, &Window1::pingWorkerStopped);

    Timer_ChkThreads = new QTimer(this);
    Timer_ChkThreads->setObjectName(QStringLiteral("Timer_ChkThreads"));
    Timer_ChkThreads->setInterval(500);
    Timer_ChkThreads->setSingleShot(false);
    connect(Timer_ChkThreads, &QTimer::timeout, this, [this] { Timer_ChkThreads_Action(Timer_ChkThreads); });

    BevelButton_ipconfig = makeButton(this, "BevelButton_ipconfig", QStringLiteral("ip&config"),
                                           QStringLiteral("Show IP addresses of this computer"));
    m_anchors.place(BevelButton_ipconfig, {770, 20, 94, 22}, Top | Right);
    connect(BevelButton_ipconfig, &QPushButton::clicked, this,
            [this] { BevelButton_ipconfig_Action(BevelButton_ipconfig); });

    // Keyboard focus order; hidden controls drop out of it by themselves.
    const QList<QWidget*> tabOrder{BevelButton_Scan,    BevelButton_NetScan, ComboBox_IP_Interfaces,
                                   BevelButton_ShowOwnIPs, BevelButton_Info, BevelButton_Quit,
                                   Listbox_IP_List,     CheckBox_ShowMAC,    CheckBox_ShowMACvendor,
                                   BevelButton_ipconfig};
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i), tabOrder.at(i + 1));
}

void Window1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_anchors.apply(size());
}

void Window1::closeEvent(QCloseEvent* event)
{
    event->accept();
    Event_Close();
}

bool Window1::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a double click comes as a double-click event; it is a press all the same.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press && (watched == Listbox_IP_List->viewport() || watched == Listbox_IP_List->header()->viewport())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        Listbox_IP_List_MouseDown(Listbox_IP_List, p.x(), p.y()); // never consumes the press
    } else if (watched == ComboBox_IP_Interfaces
               && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The box's own drop-down list (or the text's context menu) takes the focus only while
        // it is open; treating that as a focus loss would replace typed text by the first row.
        const bool popup = static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason
                           || QApplication::activePopupWidget() != nullptr;
        if (!popup) {
            if (event->type() == QEvent::FocusIn)
                ComboBox_IP_Interfaces_GotFocus(ComboBox_IP_Interfaces);
            else
                ComboBox_IP_Interfaces_LostFocus(ComboBox_IP_Interfaces);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Window1::Event_Close()
{
    BevelButton_Quit_Action(BevelButton_Quit);
}

void Window1::BevelButton_Quit_Action(QPushButton*)
{
    // Quitting closes this window and so comes back here; that second request changes nothing.
    if (m_quitting)
        return;
    m_quitting = true;
    // Before the application's event loop runs, Qt drops the request: then nothing is latched,
    // and the next request is carried out.
    m_quitting = quitApplication();
}
