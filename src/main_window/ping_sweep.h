#pragma once

#include "discovery/sweep_rules.h"
#include "platform/shell_command_runner.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

namespace discovery {
class PublishedVendorTable;
}

// The subnet ping sweep on a thread of its own: pings hosts 2 to 254 of a /24 range, reads the
// ARP table once and verifies each neighbour of the range it lists with one more ping. It owns
// its thread, its runner, its state and the lock over that state; the GUI thread starts it,
// reads its progress and, once it has ended, its results. Nothing here touches a widget.
class PingSweep final : public QThread
{
    Q_OBJECT

public:
    // The MAC address of an address, looked up on the calling thread; empty when none is found.
    using MacLookup = std::function<QString(const QString& address)>;

    // What one sweep was asked for and what it has found so far.
    struct State
    {
        // The range text at the start of the latest sweep, and whether it lists MAC addresses
        // and their vendors.
        QString NetScanRange;
        bool NetScanWithMAC = false;
        bool NetScanWithVendor = false;
        // The address of the current wake-up ping; empty until the first sweep.
        QString NetScanCurrentIP;
        // The neighbours that answered, in the order of the ARP output.
        QList<discovery::SweepRow> NetScanResults;
    };

    // `lookUpMac` serves the vendor column (a fresh lookup per answering neighbour); vendors
    // come from `vendors`, which must outlive the sweep's worker.
    PingSweep(MacLookup lookUpMac, const discovery::PublishedVendorTable& vendors, QObject* parent = nullptr);
    // Stops and joins the worker.
    ~PingSweep() override;
    Q_DISABLE_COPY_MOVE(PingSweep)

    // The vendor the sweep lists for `mac`: a load of the vendor file under way is waited for a
    // while, so that no vendor the file names is missed; a load that outlasted one such wait is
    // not waited for again. Any thread.
    static QString vendorOf(const discovery::PublishedVendorTable& vendors, const QString& mac);

    // A copy of the state, taken under its lock.
    State state() const;

    // Empties the results of the previous sweep (GUI thread, before the next one starts).
    void clearResults();

    // Notes what the next sweep is to do: the range text, and whether it lists MAC addresses
    // and their vendors.
    void prepare(const QString& range, bool withMac, bool withVendor);
    // Starts the sweep. While a cancelled worker still winds down, the new one starts as soon
    // as it has ended: never two workers.
    void sweep();

    // Ends the sweep early: it counts as ended at once; the worker stops before its next
    // command and writes nothing more. A sweep waiting for its predecessor never starts.
    void cancel();

    // Ends the worker and returns once it is gone (quitting).
    void stop();

    // The sweep has ended or was cancelled; set after the worker's last write.
    bool ended() const { return m_ended; }
    // The end was taken note of (its results harvested): the sweep is over, and a start that
    // still waited is dropped.
    void clearEnded();

Q_SIGNALS:
    // The worker has stopped and no other is waiting to start (raised on the GUI thread).
    void workerStopped();

protected:
    void run() override;

private:
    // Writes under the lock unless a stop was asked for; false when it was.
    template <typename Change>
    bool write(const Change& change);
    void onFinished();

    const MacLookup m_lookUpMac;
    const discovery::PublishedVendorTable& m_vendors;
    // Used by the worker alone.
    platform::ShellCommandRunner m_runner;

    mutable QMutex m_mutex;
    State m_state; // guarded by m_mutex
    std::atomic<bool> m_ended{false};
    // GUI thread only: a sweep waits for the previous worker to end.
    bool m_startPending = false;
};
