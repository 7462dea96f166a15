#include "windows/window_diagdata.h"

#include "windows/live_window.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

Window_DiagData* Window_DiagData::Instance()
{
    return LiveWindow<Window_DiagData>::instance();
}

Window_DiagData::Window_DiagData()
    : SecondaryWindow(LiveWindow<Window_DiagData>::slot(), Activation::Handled)
{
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
    CreateControls0();
}

void Window_DiagData::CreateControls0()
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
    PlaceOverMainWindow();
    Q_EMIT refreshWanted();
}

void Window_DiagData::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_anchors.apply(size());
}
