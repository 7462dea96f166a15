#include "main_window/ping_sweep.h"

#include "discovery/arp_lookup.h"
#include "discovery/vendor_table.h"

#include <QMutexLocker>

namespace {
// How long the worker waits for the vendor file's load to end before it goes on without.
constexpr int VendorLoadWaitMs = 5000;
} // namespace

PingSweep::PingSweep(MacLookup lookUpMac, const discovery::PublishedVendorTable& vendors, QObject* parent)
    : QThread(parent)
    , m_lookUpMac(std::move(lookUpMac))
    , m_vendors(vendors)
{
    connect(this, &QThread::finished, this, &PingSweep::onFinished);
}

PingSweep::~PingSweep()
{
    stop();
}

QString PingSweep::vendorOf(const discovery::PublishedVendorTable& vendors, const QString& mac)
{
    const std::shared_ptr<const discovery::VendorTable> table = vendors.awaitLoaded(VendorLoadWaitMs);
    return table ? table->vendorOf(mac) : QString();
}

PingSweep::State PingSweep::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

void PingSweep::clearResults()
{
    QMutexLocker lock(&m_mutex);
    m_state.NetScanResults.clear();
}

void PingSweep::prepare(const QString& range, bool withMac, bool withVendor)
{
    QMutexLocker lock(&m_mutex);
    m_state.NetScanRange = range;
    m_state.NetScanWithMAC = withMac;
    m_state.NetScanWithVendor = withVendor;
}

void PingSweep::sweep()
{
    if (isRunning()) {
        m_startPending = true; // started by onFinished
        return;
    }
    m_startPending = false;
    start();
}

void PingSweep::cancel()
{
    m_ended = true;
    requestInterruption();
    m_startPending = false;
}

void PingSweep::clearEnded()
{
    m_ended = false;
    m_startPending = false;
}

void PingSweep::stop()
{
    // A worker that is just finishing (isRunning() is already false then) is waited for too.
    // A worker waiting for a message box gives up once asked to stop (platform::showMessage).
    m_startPending = false;
    requestInterruption();
    wait();
}

void PingSweep::onFinished()
{
    // A sweep asked for while a cancelled worker wound down starts now.
    if (m_startPending) {
        m_startPending = false;
        start();
        return;
    }
    Q_EMIT workerStopped();
}

template <typename Change>
bool PingSweep::write(const Change& change)
{
    QMutexLocker lock(&m_mutex);
    if (isInterruptionRequested())
        return false;
    change();
    return true;
}

// Every write to the state is made under the lock and only while no stop was asked for, so a
// cancelled worker writes nothing more, not even into the state of the sweep that follows.
void PingSweep::run()
{
    State start;
    {
        QMutexLocker lock(&m_mutex);
        start = m_state;
    }

    // A range that gives no base (typed text) ends the sweep without a command.
    const std::optional<QString> base = discovery::sweepBase(start.NetScanRange);
    if (base) {
        // Wake-up: every host once, so that the ARP table knows the hosts that are there.
        for (int host = discovery::FirstSweepHost; host <= discovery::LastSweepHost; ++host) {
            const QString address = discovery::sweepHostAddress(*base, host);
            m_runner.setRunLimit(discovery::WakeUpRunLimitMs);
            if (!write([&] { m_state.NetScanCurrentIP = address; }))
                return;
            m_runner.execute(discovery::sweepPingCommand(address));
            if (isInterruptionRequested())
                return;
        }

        // Verification: each neighbour of the range that the table lists, once more.
        m_runner.setRunLimit(discovery::VerifyRunLimitMs);
        m_runner.execute(QStringLiteral("arp -a"));
        const QString arpOutput = m_runner.result();
        for (QStringView line : discovery::arpEntryLines(arpOutput)) {
            if (isInterruptionRequested())
                return;
            const std::optional<discovery::SweepCandidate> candidate = discovery::sweepCandidate(line, *base);
            if (!candidate)
                continue;
            m_runner.setRunLimit(discovery::VerifyRunLimitMs);
            m_runner.execute(discovery::sweepPingCommand(candidate->addressField));
            if (isInterruptionRequested())
                return;
            if (!discovery::pingAnswered(m_runner.result(), candidate->addressField))
                continue;

            discovery::SweepRow row{candidate->addressField, {}, {}};
            if (start.NetScanWithMAC) {
                row.mac = candidate->mac;
                // The vendor of the MAC that a fresh lookup of the address finds; a neighbour
                // without a MAC has none to look up.
                if (start.NetScanWithVendor && !row.mac.isEmpty()) {
                    const QString mac = m_lookUpMac(candidate->addressField);
                    if (!mac.isEmpty())
                        row.vendor = vendorOf(m_vendors, mac);
                }
            }
            if (!write([&] { m_state.NetScanResults.append(row); }))
                return;
        }
    }

    write([this] { m_ended = true; });
}
