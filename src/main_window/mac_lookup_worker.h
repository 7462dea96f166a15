#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace discovery {
struct MacBurst;
}
namespace platform {
class ShellCommandRunner;
}

// Looks up the MAC addresses of the device list's rows on a thread of its own, so that the
// GUI thread never waits for a command. Addresses asked for while a reading is under way
// gather, and the next round serves them all with one reading of the neighbour table
// (discovery::lookUpMacs): each address still gets its ping, the table is read once. The
// addresses that reading did not resolve are read once more after a ping that is waited for
// (discovery::recheckUnresolved), in the same round.
//
// The GUI thread asks (lookUp) and takes the readings (takeReading) once readingsReady has
// been raised; the thread raises it after each round. Texts cross whole, under one lock.
class MacLookupWorker final : public QThread
{
    Q_OBJECT

public:
    // Addresses served by one round at most, so that rows keep getting filled where every
    // ping starts a process (Windows).
    static constexpr int MostPerRound = 256;

    struct Found
    {
        QString address;
        QString mac;       // empty when the table had none for the address
        quint64 list = 0;  // the device list the lookup was asked for (DeviceRowIndex::generation)
    };
    // One round: what one reading of the neighbour table gave.
    struct Reading
    {
        QList<Found> found;
        int arpErrorCode = 0;
    };

    explicit MacLookupWorker(QObject* parent = nullptr);
    // Stops and joins the thread (stop()).
    ~MacLookupWorker() override;
    Q_DISABLE_COPY_MOVE(MacLookupWorker)

    // Asks for the MAC address of `address` for device list `list`. An address already waiting
    // is asked for once, for the latest list. The thread starts on the first call. A list
    // before the one given to dropBefore is no longer served.
    void lookUp(const QString& address, quint64 list);

    // The device list was emptied and `list` begins: the lookups waiting for earlier lists are
    // dropped, a round under way (which was asked for by an earlier list) ends before its next
    // ping and without reading the table, and the detached pings still running are ended
    // (platform::endDetachedPings), on this worker's thread, which starts them.
    void dropBefore(quint64 list);

    // The oldest reading not taken yet; false when there is none.
    bool takeReading(Reading* reading);

    // Whether nothing is waiting or being looked up or ended and every reading was taken.
    bool idle() const;

    // Ends the thread: lookups not begun are dropped, a round under way ends before its next
    // ping (or after its reading of the table), and the call returns once the thread is gone.
    // Nothing is looked up afterwards.
    void stop();

Q_SIGNALS:
    // Raised on the worker thread after each round; connect with a queued connection.
    void readingsReady();

protected:
    void run() override;

private:
    void serve(platform::ShellCommandRunner& runner, const QStringList& addresses, const QList<quint64>& lists);
    bool hand(const QStringList& addresses, const QList<quint64>& lists, const discovery::MacBurst& burst);

    // Standard rather than Qt's mutex and wait condition: ThreadSanitizer follows these through
    // a wait.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex:
    QStringList m_waiting; // in the order asked
    QHash<QString, quint64> m_waitingList;
    QList<Reading> m_readings;
    quint64 m_firstServedList = 0;
    bool m_endPings = false; // the pings of the lists before m_firstServedList are to be ended
    bool m_busy = false;
    bool m_stopping = false;
};
