/*
 * Keeps program-wide flags and two tables, scan results and MAC vendors, each made on first use;
 * createModuleTables resets them all, and main calls it before the application object exists.
 */
#include "app/module_state.h"

namespace Module {

bool Select_First_Interface = false;
bool Ignore_Vendor_Action = false;
qint64 Clicked_Row = 0;
int MAC_Vendor_Last = 0;

void NetScanTable::clear()
{
    QMutexLocker lock(&mutex);
    // Each cell is emptied in place, so the rows and columns keep their number.
    for (auto& row : cells)
        for (auto& cell : row)
            cell.clear();
}

discovery::VendorTable& MAC_Vendor_Table()
{
    static discovery::VendorTable table;
    return table;
}

NetScanTable& NetScanResults()
{
    static NetScanTable table;
    return table;
}

void createModuleTables()
{
    NetScanResults().clear();
    MAC_Vendor_Table().clear();
    MAC_Vendor_Last = 0;
    Select_First_Interface = false;
    Ignore_Vendor_Action = false;
    Clicked_Row = 0;
}

} // namespace Module
