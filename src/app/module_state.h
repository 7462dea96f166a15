#pragma once

#include "discovery/vendor_table.h"

#include <QMutex>
#include <QString>

#include <array>
#include <atomic>

// State shared between the windows and, during a sweep, the sweep thread. Set up once by
// createModuleTables() before the application object exists.
namespace Module {

// One sweep's results: 256 rows of 6 cells (0 host address, 3 MAC, 4 vendor). The sweep
// thread writes rows and the GUI thread reads them, both under `mutex`.
struct NetScanTable
{
    static constexpr int Rows = 256;
    static constexpr int Columns = 6;
    QMutex mutex;
    std::array<std::array<QString, Columns>, Rows> cells;

    void clear();
};
NetScanTable& NetScanResults();

// The first fill of the interface combo box selects its first entry.
extern bool Select_First_Interface;
// The vendor check box's handler ignores the change that the MAC check box's handler makes.
extern bool Ignore_Vendor_Action;
// The MAC vendor table: empty at start-up, loaded once from the vendor file when the main
// window opens (before any scan or sweep), only read afterwards, also by the sweep thread.
discovery::VendorTable& MAC_Vendor_Table();
// Index of the last loaded row of MAC_Vendor_Table; -1 when nothing was loaded.
extern int MAC_Vendor_Last;
// The device-list row under the pointer at the last mouse-down; -1 over no row.
extern qint64 Clicked_Row;

// Creates the module tables, all cells empty, and gives the module variables their
// starting values. Runs once at start-up, before the application object exists.
void createModuleTables();

} // namespace Module
