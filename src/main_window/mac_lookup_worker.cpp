#include "main_window/mac_lookup_worker.h"

#include "discovery/mac_lookup.h"
#include "platform/background_thread.h"
#include "platform/shell_command_runner.h"

MacLookupWorker::MacLookupWorker(QObject* parent)
    : QThread(parent)
{
}

MacLookupWorker::~MacLookupWorker()
{
    stop();
}

void MacLookupWorker::lookUp(const QString& address, quint64 list)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || list < m_firstServedList)
            return;
        const auto waiting = m_waitingList.find(address);
        if (waiting != m_waitingList.end()) {
            *waiting = list;
        } else {
            m_waiting.append(address);
            m_waitingList.insert(address, list);
        }
    }
    if (!isRunning())
        start();
    m_wake.notify_one();
}

void MacLookupWorker::dropBefore(quint64 list)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || list <= m_firstServedList)
            return;
        m_firstServedList = list;
        m_waiting.removeIf([this, list](const QString& address) {
            const auto waiting = m_waitingList.find(address);
            if (*waiting >= list)
                return false;
            m_waitingList.erase(waiting);
            return true;
        });
        // Without the thread no ping was started.
        if (!isRunning())
            return;
        m_endPings = true;
    }
    m_wake.notify_one();
}

bool MacLookupWorker::takeReading(Reading* reading)
{
    const std::lock_guard lock(m_mutex);
    if (m_readings.isEmpty())
        return false;
    *reading = m_readings.takeFirst();
    return true;
}

bool MacLookupWorker::idle() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting.isEmpty() && !m_busy && !m_endPings && m_readings.isEmpty();
}

void MacLookupWorker::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
        m_waitingList.clear();
    }
    m_wake.notify_one();
    wait();
}

void MacLookupWorker::run()
{
    // The pings it starts (a process each where no ICMP socket can be had) wait for the window.
    platform::lowerCurrentThreadPriority();
    // The runner belongs to this thread alone.
    platform::ShellCommandRunner runner;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_endPings || !m_waiting.isEmpty(); });
        if (m_stopping)
            return;
        if (m_endPings) {
            // Here, so that no ping of the round that was dropped starts after the end.
            lock.unlock();
            platform::endDetachedPings();
            lock.lock();
            m_endPings = false;
            continue;
        }
        const QStringList addresses = m_waiting.mid(0, MostPerRound);
        m_waiting.remove(0, addresses.size());
        QList<quint64> lists;
        lists.reserve(addresses.size());
        for (const QString& address : addresses)
            lists.append(m_waitingList.take(address));
        m_busy = true;
        lock.unlock();
        serve(runner, addresses, lists);
        lock.lock();
        m_busy = false;
    }
}

// One round, without the lock. It is for the lists it was taken for, all of them dropped once
// m_endPings is set.
void MacLookupWorker::serve(platform::ShellCommandRunner& runner, const QStringList& addresses,
                            const QList<quint64>& lists)
{
    const auto dropped = [this] {
        const std::lock_guard stopLock(m_mutex);
        return m_stopping || m_endPings;
    };
    const discovery::MacBurst burst = discovery::lookUpMacs(runner, addresses, dropped);
    if (burst.stopped || !hand(addresses, lists, burst))
        return;

    // What the table did not have yet is read again once its pings have been answered; the rows
    // that the first reading filled do not wait for that. A table that could not be read is not
    // asked again.
    if (burst.arpErrorCode != 0)
        return;
    QStringList unresolved;
    QList<quint64> unresolvedLists;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (burst.macs.at(i).isEmpty()) {
            unresolved.append(addresses.at(i));
            unresolvedLists.append(lists.at(i));
        }
    }
    if (unresolved.isEmpty())
        return;
    const discovery::MacBurst recheck =
        discovery::recheckUnresolved(runner, unresolved, dropped, QDeadlineTimer(discovery::RecheckBudgetMs));
    if (!recheck.stopped)
        hand(unresolved, unresolvedLists, recheck);
}

// Queues what one reading found for the GUI thread; false when the thread is stopping.
bool MacLookupWorker::hand(const QStringList& addresses, const QList<quint64>& lists,
                           const discovery::MacBurst& burst)
{
    Reading reading;
    reading.arpErrorCode = burst.arpErrorCode;
    reading.found.reserve(addresses.size());
    for (qsizetype i = 0; i < addresses.size(); ++i)
        reading.found.append({addresses.at(i), burst.macs.at(i), lists.at(i)});
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_readings.append(std::move(reading));
    }
    Q_EMIT readingsReady();
    return true;
}
