#include "main_window/mac_cells.h"

#include "discovery/mac_lookup.h"
#include "main_window/device_row_index.h"
#include "main_window/mac_lookup_worker.h"
#include "platform/background_thread.h"
#include "platform/message_box.h"
#include "platform/regular_file.h"
#include "platform/shell_command_runner.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

QString arpErrorText(int errorCode)
{
    return QStringLiteral("Error in shell_cmd = 'arp -a '") + QString::number(errorCode);
}

// The vendor file's path in the current working directory; empty when the working folder is
// gone (deleted while the program ran in it; the system then tells no path at all).
QString vendorFilePath()
{
    const QString directory = QDir::currentPath();
    if (directory.isEmpty())
        return {};
    return QDir(directory).absoluteFilePath(QLatin1String(discovery::VendorFileName));
}

// Reads and parses the vendor file at `path` on the calling thread; a stop asked for ends it
// between chunks of the file or lines of the table.
VendorFileRead readVendorFileAt(const QString& path, const std::atomic<bool>& stop)
{
    VendorFileRead read;
    read.path = path;
    const platform::FileContent file = platform::readRegularFile(path, discovery::MaxVendorFileBytes, stop);
    read.status = file.status;
    if (file.status != platform::FileContent::Status::Read)
        return read;
    auto table = std::make_shared<discovery::VendorTable>();
    if (!table->load(file.bytes, &stop)) {
        read.status = platform::FileContent::Status::Stopped;
        return read;
    }
    read.table = std::move(table);
    return read;
}

// What the user is told of a read that gave no table or an empty one; empty when there is
// nothing to tell.
QString refusalText(const VendorFileRead& read)
{
    const QString path = QDir::toNativeSeparators(read.path);
    switch (read.status) {
    case platform::FileContent::Status::Read:
        // Read, but not one line of it names a device's vendor: a spreadsheet saved it with
        // commas, its prefixes are written with colons, or it is only a heading.
        if (read.table && !read.table->namesAnyMac())
            return path
                   + QStringLiteral(" names no vendor. Each line needs a MAC prefix such as 00-1B-21, a TAB and "
                                    "the vendor name.");
        return {};
    case platform::FileContent::Status::Stopped:
        return {};
    case platform::FileContent::Status::Missing:
        return path + QStringLiteral(" does not exist.");
    case platform::FileContent::Status::Unreadable:
        return path + QStringLiteral(" cannot be read.");
    case platform::FileContent::Status::NotRegular:
        return path + QStringLiteral(" is not a regular file.");
    case platform::FileContent::Status::TooLarge:
        return path
               + QStringLiteral(" is larger than %1 MB and was not read.")
                     .arg(discovery::MaxVendorFileBytes / (1024 * 1024));
    }
    return {};
}

} // namespace

QString lookUpSingleMac(const QString& address)
{
    platform::ShellCommandRunner runner;
    const discovery::MacLookup found = discovery::lookUpMac(runner, address);
    if (found.arpErrorCode != 0)
        platform::showMessage(arpErrorText(found.arpErrorCode));
    return found.mac;
}

MacCells::MacCells(QTreeWidget* list, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_rowIndex(new DeviceRowIndex(list))
    , m_lookups(new MacLookupWorker(this))
{
    connect(m_lookups, &MacLookupWorker::readingsReady, this, &MacCells::takeReadings, Qt::QueuedConnection);
    // The list emptied (the row index, connected first, has begun the next list): what was
    // asked for the rows that went is dropped, and their pings end, also when no row follows.
    connect(list->model(), &QAbstractItemModel::modelReset, this,
            [this] { m_lookups->dropBefore(m_rowIndex->generation()); });
    m_readPool.setMaxThreadCount(1);
    connect(&m_read, &QFutureWatcher<VendorFileRead>::finished, this, &MacCells::vendorFileRead);
}

MacCells::~MacCells()
{
    stop();
}

void MacCells::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_list->model()->disconnect(this);
    m_lookups->stop();
    m_stopReading = true;
    m_read.waitForFinished();
    m_readPending = false;
    m_rowIndex->detach();
}

bool MacCells::settled() const
{
    return m_lookups->idle() && !m_readPending;
}

QTreeWidgetItem* MacCells::olderRowOf(const QTreeWidgetItem* row) const
{
    return m_rowIndex->topmostOtherRow(row->text(0), row);
}

QString MacCells::vendorOf(const QString& mac) const
{
    const std::shared_ptr<const discovery::VendorTable> table = m_vendorTables.current();
    return table ? table->vendorOf(mac) : QString();
}

const discovery::VendorTable& MacCells::vendorTable() const
{
    static const discovery::VendorTable none;
    const std::shared_ptr<const discovery::VendorTable> table = m_vendorTables.current();
    // The published table lives until another is published, which only this object does.
    return table ? *table : none;
}

// The MACs found by lookups for the current device list, by address key; those of an earlier
// list are dropped.
QHash<QString, QString>& MacCells::currentListedMacs()
{
    if (m_listedMacsList != m_rowIndex->generation()) {
        m_listedMacs.clear();
        m_listedMacsList = m_rowIndex->generation();
    }
    return m_listedMacs;
}

// Nothing here runs the event loop, so a row that is added right after this call is still the
// last one when it is checked for an older row of its address.
void MacCells::fillRow(QTreeWidgetItem* row, bool withVendor)
{
    row->setData(0, MacCellsRole, WantsMac | (withVendor ? WantsVendor : 0));
    const QString address = row->text(0);
    const QString mac = currentListedMacs().value(DeviceRowIndex::keyOf(address));
    if (mac.isEmpty()) {
        m_lookups->lookUp(address, m_rowIndex->generation());
        return;
    }
    row->setText(3, mac);
    if (withVendor)
        row->setText(4, vendorOf(mac));
}

// Fills the cells of the rows that waited for the readings, found by address: a row that was
// replaced meanwhile is gone, and its replacement waits for the same address; rows of a list
// emptied since are never touched. One reading at a time, oldest first, also when a message
// box lets the next ones in while it is open.
//
// A table that cannot be read fails every reading of a burst of answers, and the answers of a
// scan come in many bursts: it is said once per device list, by its first failing reading. A
// failing reading asked for by lists emptied since says nothing; the list now has its own.
void MacCells::takeReadings()
{
    MacLookupWorker::Reading reading;
    while (m_lookups->takeReading(&reading)) {
        const quint64 list = m_rowIndex->generation();
        const bool forThisList = std::any_of(reading.found.cbegin(), reading.found.cend(),
                                             [list](const MacLookupWorker::Found& found) { return found.list == list; });
        for (const MacLookupWorker::Found& found : std::as_const(reading.found)) {
            if (found.list != list || found.mac.isEmpty())
                continue;
            currentListedMacs().insert(DeviceRowIndex::keyOf(found.address), found.mac);
            const QList<QTreeWidgetItem*> rows = m_rowIndex->rowsOf(found.address);
            for (QTreeWidgetItem* item : rows) {
                const int wants = item->data(0, MacCellsRole).toInt();
                if (!(wants & WantsMac))
                    continue;
                if (item->text(3) != found.mac)
                    item->setText(3, found.mac);
                if (wants & WantsVendor)
                    item->setText(4, vendorOf(found.mac));
            }
        }
        if (reading.arpErrorCode != 0 && forThisList && m_arpFailureSaidFor != list) {
            m_arpFailureSaidFor = list;
            platform::showMessage(arpErrorText(reading.arpErrorCode));
        }
    }
}

// Starts a read afresh: no table until it is done. Says so when the file is not there; the path
// to read, or empty when there is nothing to read.
QString MacCells::vendorFileToRead()
{
    // A read under way is stopped and dropped: this one replaces it.
    m_stopReading = true;
    m_read.waitForFinished();
    m_stopReading = false;
    m_readPending = false;
    m_lastVendorRow = -1;
    m_vendorTables.publish(nullptr);
    const QString path = vendorFilePath();
    if (path.isEmpty()) {
        platform::showMessage(QStringLiteral("The working folder no longer exists, so %1 could not be read.")
                                  .arg(QLatin1String(discovery::VendorFileName)));
        return {};
    }
    // Only what is surely not there is said at once; whatever else keeps the file from being
    // read (a folder that may not be searched, a file that is not one) is said once the read
    // has found it.
    if (platform::fileIsMissing(path)) {
        platform::showMessage(QDir::toNativeSeparators(path) + QStringLiteral(" does not exist."));
        return {};
    }
    return path;
}

// Takes a finished read. A file that is there but was not read, or names no device's vendor,
// leaves the vendor column just as empty as a missing one: say so the same way, and why.
bool MacCells::adoptVendorFile(const VendorFileRead& read)
{
    m_lastVendorRow = read.table ? int(read.table->size()) - 1 : -1;
    if (const QString text = refusalText(read); !text.isEmpty())
        platform::showMessage(text);
    return read.table != nullptr;
}

void MacCells::readVendorFile()
{
    const QString path = vendorFileToRead();
    if (path.isEmpty())
        return;
    const VendorFileRead read = readVendorFileAt(path, m_stopReading);
    if (adoptVendorFile(read))
        m_vendorTables.publish(read.table);
}

// The table is published by the read itself, so that another thread waiting for it (the sweep)
// goes on as soon as it is there, not when the GUI thread comes round to it.
void MacCells::startReadingVendorFile()
{
    const QString path = vendorFileToRead();
    if (path.isEmpty())
        return;
    m_readPending = true;
    m_vendorTables.beginLoading();
    m_read.setFuture(QtConcurrent::run(&m_readPool, [this, path] {
        platform::lowerCurrentThreadPriority();
        VendorFileRead read = readVendorFileAt(path, m_stopReading);
        m_vendorTables.publish(read.table);
        return read;
    }));
}

void MacCells::vendorFileRead()
{
    if (!m_readPending)
        return; // replaced by a read made since
    m_readPending = false;
    const VendorFileRead read = m_read.result();
    if (!adoptVendorFile(read))
        return;
    // Rows that asked for their vendor before the table was there.
    for (int r = 0; r < m_list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = m_list->topLevelItem(r);
        if ((item->data(0, MacCellsRole).toInt() & WantsVendor) && item->text(4).isEmpty() && !item->text(3).isEmpty())
            item->setText(4, read.table->vendorOf(item->text(3)));
    }
}
