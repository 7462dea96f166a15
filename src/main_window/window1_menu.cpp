// The device list's context menu.
#include "main_window/window1.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

bool Window1::Listbox_IP_List_MouseDown(QTreeWidget*, int, int)
{
    return false;
}

bool Window1::Listbox_IP_List_ConstructContextualMenu(QTreeWidget*, QMenu*, int, int)
{
    return false;
}

bool Window1::Listbox_IP_List_ContextualMenuAction(QTreeWidget*, QAction*)
{
    return true;
}

void Window1::showListContextMenu(const QPoint&)
{
}
