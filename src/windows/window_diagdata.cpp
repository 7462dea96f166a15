/*
 * Builds the own-address list window, which is registered in its live slot, laid out by Layout,
 * then filled by CreateControls. The main window passes two parallel lists, which showAddresses
 * turns into two-column rows. Close hides the live window. Each activation re-centres the window
 * over the main window and asks for the refresh.
 */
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
    : SecondaryWindow(LiveWindow<Window_DiagData>::slot(), Activation::Handled, DesignSize)
{
    Layout();
    CreateControls();
}

void Window_DiagData::Layout()
{
    // The design size is passed again as the smallest size, so the window cannot shrink below 464
    // by 185; it can grow to 800 by 600.
    design::applyWindowDesign(this, "Window_DiagData", QStringLiteral("List of PC own IP addresses"),
                              design::CloseBoxOnly, DesignSize, DesignSize, MaximumSize);
}

void Window_DiagData::CreateControls0()
{
    using namespace design;

    PushButton_close = makeButton(this, "PushButton_close", QStringLiteral("&Close"), QStringLiteral("Close this window"));
    // Anchored right and bottom, the button keeps its design distances as the window grows: 20 to
    // the right (464 - 364 - 80) and 18 to the bottom (185 - 145 - 22).
    m_anchors.place(PushButton_close, {364, 145, 80, 22}, Right | Bottom);
    connect(PushButton_close, &QPushButton::clicked, this, [this] { PushButton_close_Action(PushButton_close); });

    Listbox_Own_IP_Interfaces = new QTreeWidget(this);
    Listbox_Own_IP_Interfaces->setObjectName(QStringLiteral("Listbox_Own_IP_Interfaces"));
    setUpListBox(Listbox_Own_IP_Interfaces, {QStringLiteral("IP Address"), QStringLiteral("Type")});
    setColumnWidths(Listbox_Own_IP_Interfaces, QStringLiteral("140"));
    // The first column stays at 140; the last one stretches, and with no horizontal scroll bar the
    // Type column takes whatever width is left.
    Listbox_Own_IP_Interfaces->header()->setSectionResizeMode(QHeaderView::Fixed);
    Listbox_Own_IP_Interfaces->header()->setStretchLastSection(true);
    Listbox_Own_IP_Interfaces->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_anchors.place(Listbox_Own_IP_Interfaces, {20, 20, 424, 111}, Left | Top | Right | Bottom);

    setTabOrder(PushButton_close, Listbox_Own_IP_Interfaces);
}

void Window_DiagData::showAddresses(const QStringList& addresses, const QStringList& types)
{
    // Old rows go first, so the list holds only this call's addresses.
    Listbox_Own_IP_Interfaces->clear();
    for (qsizetype k = 0; k < addresses.size(); ++k) {
        auto* row = new QTreeWidgetItem(Listbox_Own_IP_Interfaces);
        row->setText(0, addresses.at(k));
        // QList::value gives an empty string past the end of types, so an address without a type
        // gets a blank cell.
        row->setText(1, types.value(k));
    }
}

void Window_DiagData::PushButton_close_Action(QPushButton*)
{
    // Hidden, not closed, so it stays the live window and keeps its rows.
    Instance()->setVisible(false);
}

void Window_DiagData::Event_Activate()
{
    // Placed at every activation, so it follows the main window wherever that has moved since.
    PlaceOverMainWindow();
    Q_EMIT refreshWanted();
}

