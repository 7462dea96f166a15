#pragma once

#include "discovery/vendor_table.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <thread>

// What reading the vendor file gave: the table, or none when the file could not be read.
struct VendorFileRead
{
    QString path;
    std::shared_ptr<const discovery::VendorTable> table;
};

// Reads and parses the vendor file at `path` (which exists) on the calling thread.
VendorFileRead readVendorFile(const QString& path);

// Loads the vendor file on a thread of its own, so that neither the window's first paint nor
// the first search waits for it, and publishes the table whole once it is parsed: readers on
// any thread take it from `target`, and finished() tells the GUI thread.
class VendorTableLoader final : public QObject
{
    Q_OBJECT

public:
    VendorTableLoader(discovery::PublishedVendorTable& target, QObject* parent = nullptr);
    // Waits for a load under way to end.
    ~VendorTableLoader() override;
    Q_DISABLE_COPY_MOVE(VendorTableLoader)

    // Begins loading `path`; `target` waits for the table from now on.
    void start(const QString& path);
    // Returns once a load under way has ended (its table published).
    void wait();
    // What the last load gave, once finished() has been raised; the load is no longer pending.
    VendorFileRead acknowledge();
    // Whether a load was started and not yet acknowledged (GUI thread).
    bool pending() const { return m_pending; }

Q_SIGNALS:
    // Raised on the loading thread once the table is published; connect with a queued connection.
    void finished();

private:
    discovery::PublishedVendorTable& m_target;
    mutable std::mutex m_mutex;
    VendorFileRead m_outcome;
    bool m_pending = false;
    std::thread m_thread;
};
