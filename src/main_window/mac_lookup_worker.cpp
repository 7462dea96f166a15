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
        if (m_stopping)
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
    return m_waiting.isEmpty() && !m_busy && m_readings.isEmpty();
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
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.isEmpty(); });
        if (m_stopping)
            return;
        const QStringList addresses = m_waiting.mid(0, MostPerRound);
        m_waiting.remove(0, addresses.size());
        QList<quint64> lists;
        lists.reserve(addresses.size());
        for (const QString& address : addresses)
            lists.append(m_waitingList.take(address));
        m_busy = true;
        lock.unlock();

        const discovery::MacBurst burst = discovery::lookUpMacs(runner, addresses, [this] {
            const std::lock_guard stopLock(m_mutex);
            return m_stopping;
        });

        lock.lock();
        m_busy = false;
        if (burst.stopped || m_stopping)
            return;
        Reading reading;
        reading.arpErrorCode = burst.arpErrorCode;
        reading.found.reserve(addresses.size());
        for (qsizetype i = 0; i < addresses.size(); ++i)
            reading.found.append({addresses.at(i), burst.macs.at(i), lists.at(i)});
        m_readings.append(std::move(reading));
        lock.unlock();
        Q_EMIT readingsReady();
        lock.lock();
    }
}
