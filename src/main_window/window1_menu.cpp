// The device list's context menu: copy a device's address or open one of its web pages.
#include "main_window/window1.h"

#include "windows/web_address.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLatin1StringView>
#include <QMenu>
#include <QTreeWidget>
#include <QUrl>

#include <array>

namespace {

// One menu entry. The caption is also what identifies the command when it is chosen; an
// entry without a scheme copies the address instead of opening a page.
struct DeviceCommand
{
    QLatin1StringView caption;
    QLatin1StringView scheme;
    QLatin1StringView path;
};

// In menu order. The last caption tells the user the controller's factory login; the page it
// opens is the plain address, with no login in it.
constexpr std::array<DeviceCommand, 6> deviceCommands{{
    {QLatin1StringView("Copy IP"), {}, {}},
    {QLatin1StringView("Open in browser"), QLatin1StringView("http://"), {}},
    {QLatin1StringView("Open in browser, KW2M"), QLatin1StringView("https://"), QLatin1StringView("/setup/index.htm")},
    {QLatin1StringView("Open in browser, FP-I4C with fp_config"), QLatin1StringView("https://"),
     QLatin1StringView("/fp_config")},
    {QLatin1StringView("Open in browser, HM/FP-I4C with machine_config"), QLatin1StringView("https://"),
     QLatin1StringView("/machine_config")},
    {QLatin1StringView("Open in browser, FP7 System Web - ID:root - PW:kiwi"), QLatin1StringView("http://"),
     QLatin1StringView("/sys/")},
}};

const DeviceCommand* commandFor(const QString& caption)
{
    for (const DeviceCommand& command : deviceCommands) {
        if (caption.compare(command.caption, Qt::CaseInsensitive) == 0)
            return &command;
    }
    return nullptr;
}

// The page of `command` on the device at `address`, or an invalid URL when the address does
// not make a plain web address of a host (stray characters, an embedded login, no host).
QUrl pageUrl(const DeviceCommand& command, const QString& address)
{
    const QUrl url = web::webPageUrl(command.scheme + address + command.path);
    return url.userInfo().isEmpty() ? url : QUrl();
}

// Whether a row of the list holds `address` (sweep rows carry it padded). Walks the list: once
// per chosen command.
bool isListed(const QTreeWidget* list, const QString& address)
{
    for (int i = 0, n = list->topLevelItemCount(); i < n; ++i) {
        if (list->topLevelItem(i)->text(0).trimmed() == address)
            return true;
    }
    return false;
}

} // namespace

bool Window1::Listbox_IP_List_MouseDown(QTreeWidget* list, int, int)
{
    // The pointer's own position, not the event's: the row is looked up where the pointer is
    // now, relative to the area that holds the rows.
    const QPoint atRows = QCursor::pos() - list->viewport()->mapToGlobal(QPoint(0, 0));
    QTreeWidgetItem* item = list->viewport()->rect().contains(atRows) ? list->itemAt(atRows) : nullptr;
    Clicked_Row = item ? list->indexOfTopLevelItem(item) : -1;
    // The device, too: rows move while the menu is open (a device that answers again is
    // listed anew at the end and its older row removed), and the command is for this device.
    m_clickedDevice = {Clicked_Row, item ? item->text(0).trimmed() : QString()};
    return false;
}

bool Window1::Listbox_IP_List_ConstructContextualMenu(QTreeWidget*, QMenu* base, int, int)
{
    for (const DeviceCommand& command : deviceCommands)
        base->addAction(QString(command.caption));
    return false;
}

bool Window1::Listbox_IP_List_ContextualMenuAction(QTreeWidget* list, QAction* hitItem)
{
    const DeviceCommand* command = hitItem ? commandFor(hitItem->text()) : nullptr;
    if (!command)
        return true;

    QString address;
    if (m_clickedDevice.row == Clicked_Row && Clicked_Row >= 0) {
        // The device pressed on, wherever its row is now. Gone from the list (a new scan
        // emptied it and it has not answered again): nothing to act on.
        address = m_clickedDevice.address;
        if (!isListed(list, address))
            return true;
    } else {
        // A row number noted without a press on it: the row at that number now, if any.
        const qint64 row = Clicked_Row;
        if (row < 0 || row >= list->topLevelItemCount())
            return true;
        // Rows from a sweep carry the address padded with blanks.
        address = list->topLevelItem(int(row))->text(0).trimmed();
    }

    if (command->scheme.isEmpty()) {
        QGuiApplication::clipboard()->setText(address);
        return true;
    }
    const QUrl url = pageUrl(*command, address);
    if (url.isValid())
        QDesktopServices::openUrl(url);
    return true;
}

void Window1::showListContextMenu(const QPoint& position)
{
    QMenu menu(this);
    Listbox_IP_List_ConstructContextualMenu(Listbox_IP_List, &menu, position.x(), position.y());
    QAction* chosen = menu.exec(Listbox_IP_List->viewport()->mapToGlobal(position));
    if (chosen)
        Listbox_IP_List_ContextualMenuAction(Listbox_IP_List, chosen);
}
