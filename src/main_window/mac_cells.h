#pragma once

#include "discovery/vendor_table.h"
#include "platform/regular_file.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

class DeviceRowIndex;
class MacLookupWorker;
class QTreeWidget;
class QTreeWidgetItem;

// What reading the vendor file gave: the table, or none when the file could not be read.
struct VendorFileRead
{
    QString path;
    platform::FileContent::Status status = platform::FileContent::Status::Unreadable;
    std::shared_ptr<const discovery::VendorTable> table;
};

// One MAC lookup on the calling thread, with a runner of its own: a detached ping, then one
// reading of the neighbour table. A failing reading is said in a message box, which the GUI
// thread shows also when the lookup runs on another thread. Empty when no MAC is found.
QString lookUpSingleMac(const QString& address);

// The MAC and vendor cells of the device list. A row asks for them as it is added
// (fillRow): an address already listed with its MAC gets that MAC at once, any other is looked
// up on the lookup thread, a burst of answers at a time, and its cells are filled when the
// reading comes back. It also holds the vendor table, read once from the vendor file on a
// pool thread while the window opens, and fills the vendor cells that asked before it was read.
// GUI thread, except vendorTables(), which other threads may read.
class MacCells final : public QObject
{
    Q_OBJECT

public:
    explicit MacCells(QTreeWidget* list, QObject* parent = nullptr);
    // Stops the lookups and a read of the vendor file under way, and waits for them.
    ~MacCells() override;
    Q_DISABLE_COPY_MOVE(MacCells)

    // Asks for the MAC cell of `row`, and for its vendor cell with `withVendor`, before the row
    // is added to the list.
    void fillRow(QTreeWidgetItem* row, bool withVendor);

    // The topmost row other than `row` with the same address; null when there is none.
    QTreeWidgetItem* olderRowOf(const QTreeWidgetItem* row) const;

    // The vendor of `mac` in the table as it stands now; empty before the file was read.
    QString vendorOf(const QString& mac) const;
    // The table as it stands now (empty before the file was read), and its last row's index
    // (-1 when nothing was read).
    const discovery::VendorTable& vendorTable() const;
    int lastVendorRow() const { return m_lastVendorRow; }
    // The table as the threads share it.
    const discovery::PublishedVendorTable& vendorTables() const { return m_vendorTables; }

    // Reads the vendor file now, on the calling thread; a read under way is stopped and
    // dropped. Says so when the file is missing, cannot be read, is not a regular file or is too
    // large to be a vendor file, and when the working folder is gone.
    void readVendorFile();
    // The same on a pool thread; only the missing file's message comes at once.
    void startReadingVendorFile();

    // Whether every lookup asked for has been answered and its cells filled, and the vendor
    // file has been read.
    bool settled() const;

    // Ends the lookups and the read of the vendor file, and stops following the list (before
    // the list goes).
    void stop();

private:
    QString vendorFileToRead();
    bool adoptVendorFile(const VendorFileRead& read);
    void vendorFileRead();
    void takeReadings();
    QHash<QString, QString>& currentListedMacs();

    QTreeWidget* m_list;
    DeviceRowIndex* m_rowIndex; // the list's child
    bool m_stopped = false;
    MacLookupWorker* m_lookups;
    // MAC addresses found for the rows of device list m_listedMacsList, by address key.
    QHash<QString, QString> m_listedMacs;
    quint64 m_listedMacsList = 0;
    // The device list for which a failed reading of the neighbour table has been said, if any.
    std::optional<quint64> m_arpFailureSaidFor;

    discovery::PublishedVendorTable m_vendorTables;
    int m_lastVendorRow = 0; // as it starts: no read yet
    // The vendor file's read: one thread of its own, at a lower priority than the window.
    QThreadPool m_readPool;
    QFutureWatcher<VendorFileRead> m_read;
    bool m_readPending = false;
    // Ends a read under way between chunks of the file (quitting, or a read that replaces it).
    std::atomic<bool> m_stopReading{false};
};
