#include "windows/window_diagdata.h"

#include "main_window/window1.h"
#include "windows/shared_window_handlers.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {
QPointer<Window_DiagData>& liveWindow()
{
    static QPointer<Window_DiagData> window;
    return window;
}
} // namespace

Window_DiagData* Window_DiagData::Instance()
{
    if (Window_DiagData* window = liveWindow())
        return window;
    auto* window = new Window_DiagData;
    window->show();
    return window;
}

Window_DiagData::Window_DiagData()
{
    // Registered first, so that Instance() during creation finds this window.
    liveWindow() = this;
    // The close box ends the window; the next Instance() builds a new one.
    setAttribute(Qt::WA_DeleteOnClose, true);
    Layout();
    CreateControls();
}

void Window_DiagData::Layout()
{
    setObjectName(QStringLiteral("Window_DiagData"));
    setWindowTitle(QStringLiteral("List of PC own IP addresses"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(DesignSize);
    setMinimumSize(DesignSize);
    setMaximumSize(MaximumSize);
}

void Window_DiagData::CreateControls()
{
    _CreateControls0();
}

void Window_DiagData::_CreateControls0()
{
    using namespace design;

    PushButton_close = new QPushButton(QStringLiteral("&Close"), this);
    PushButton_close->setObjectName(QStringLiteral("PushButton_close"));
    PushButton_close->setToolTip(QStringLiteral("Close this window"));
    PushButton_close->setAutoDefault(false);
    PushButton_close->setDefault(false);
    PushButton_close->setFocusPolicy(Qt::StrongFocus);
    m_anchors.place(PushButton_close, {364, 145, 80, 22}, Right | Bottom);
    connect(PushButton_close, &QPushButton::clicked, this, [this] { PushButton_close_Action(PushButton_close); });

    Listbox_Own_IP_Interfaces = new QTreeWidget(this);
    Listbox_Own_IP_Interfaces->setObjectName(QStringLiteral("Listbox_Own_IP_Interfaces"));
    setUpListBox(Listbox_Own_IP_Interfaces, {QStringLiteral("IP Address"), QStringLiteral("Type")});
    setColumnWidths(Listbox_Own_IP_Interfaces, QStringLiteral("140"));
    Listbox_Own_IP_Interfaces->header()->setSectionResizeMode(QHeaderView::Fixed);
    Listbox_Own_IP_Interfaces->header()->setStretchLastSection(true);
    Listbox_Own_IP_Interfaces->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_anchors.place(Listbox_Own_IP_Interfaces, {20, 20, 424, 111}, Left | Top | Right | Bottom);

    setTabOrder(PushButton_close, Listbox_Own_IP_Interfaces);
}

void Window_DiagData::PushButton_close_Action(QPushButton*)
{
    Instance()->setVisible(false);
}

void Window_DiagData::Event_Activate()
{
    PlaceOverMainWindow(this);
    Window1::Instance()->Timer_Window1->start();
}

bool Window_DiagData::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        Event_Activate();
        break;
    case QEvent::WindowDeactivate:
        Event_Deactivate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Window_DiagData::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A closed window only waits for its deletion; from now on the accessor builds a new one.
    if (event->isAccepted() && liveWindow() == this)
        liveWindow() = nullptr;
}

void Window_DiagData::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_anchors.apply(size());
}
