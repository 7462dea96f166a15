// MAC lookup, the vendor table and the MAC columns.
#include "main_window/window1.h"

#include <QCheckBox>

QString Window1::GetSingleMAC(const QString&)
{
    return {};
}

QString Window1::Get_MAC_vendor(const QString&)
{
    return {};
}

void Window1::get_MAC_CSV_file()
{
}

void Window1::CheckBox_ShowMAC_Action(QCheckBox*)
{
}

void Window1::CheckBox_ShowMACvendor_Action(QCheckBox*)
{
}
