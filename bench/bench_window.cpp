// The main window under load: scans against N simulated devices on a test host (with and
// without the MAC and vendor columns), a flood of answers from many addresses, and the cost of
// listing one answer beside thousands of rows. Each scan reports its time against the floor
// (150 ms per interface), the time from a device's send to its row, the time until the row
// shows its MAC (and vendor), and the longest gap between two ticks of a 1 ms timer on the GUI
// thread, which is how long the window could not have answered the user. Run through
// scripts/bench (isolated network namespace).
#include "discovery/mac_lookup.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"
#include "common/device_answers.h"
#include "common/device_simulator_client.h"
#include "common/isolation.h"
#include "common/test_hosts.h"
#include "bench_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <numeric>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using testsupport::cpuAnswer;
using testsupport::monotonicNs;

namespace {

constexpr double FloorPerInterfaceMs = 150.0;
// A MAC address the vendor file names, given to the devices' side of the link.
const QString DeviceMac = QStringLiteral("00:1b:21:3a:4b:5c");

QTemporaryDir* g_work = nullptr; // vendor file, stand-in ping program

struct Lan;
// The test hosts of the scan benchmarks, by number of devices; made on first use, removed
// before the application object goes.
std::map<int, std::unique_ptr<Lan>>* g_lans = nullptr;

bool runIp(const QStringList& args)
{
    return testsupport::runTool(QStringLiteral("ip"), args) == 0;
}

// Many addresses at once, through one run of ip.
bool addHostAddresses(const testsupport::TestHost& host, const QStringList& cidrs)
{
    QFile batch(g_work->filePath(QStringLiteral("addresses.batch")));
    if (!batch.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& cidr : cidrs)
        batch.write(QStringLiteral("addr add %1 dev %2\n").arg(cidr, host.hostInterface()).toLatin1());
    batch.close();
    return runIp({QStringLiteral("-n"), host.namespaceName(), QStringLiteral("-batch"), batch.fileName()});
}

// A test host with `devices` addresses, each answering every search request with a CPU answer.
struct Lan
{
    std::unique_ptr<testsupport::TestHost> host;
    testsupport::DeviceSimulator simulator;
    QStringList devices;
};

Lan* lanWith(int devices, QString* error)
{
    std::map<int, std::unique_ptr<Lan>>& lans = *g_lans;
    auto& slot = lans[devices];
    if (slot)
        return slot.get();
    auto lan = std::make_unique<Lan>();
    const int number = 10 + int(lans.size());
    lan->host = std::make_unique<testsupport::TestHost>(number);
    if (!lan->host->start(error))
        return nullptr;
    QStringList extra;
    lan->devices << lan->host->hostAddress();
    for (int i = 1; i < devices; ++i) {
        const QString address = lan->host->subnet() + QLatin1Char('.') + QString::number(9 + i);
        lan->devices << address;
        extra << address + QStringLiteral("/24");
    }
    if (!extra.isEmpty() && !addHostAddresses(*lan->host, extra)) {
        *error = QStringLiteral("could not add the devices' addresses");
        return nullptr;
    }
    if (!runIp({QStringLiteral("-n"), lan->host->namespaceName(), QStringLiteral("link"), QStringLiteral("set"),
                QStringLiteral("dev"), lan->host->hostInterface(), QStringLiteral("address"), DeviceMac})) {
        *error = QStringLiteral("could not set the devices' MAC address");
        return nullptr;
    }
    QStringList rules;
    for (const QString& address : std::as_const(lan->devices)) {
        const QByteArray answer = cpuAnswer("Device " + address.toLatin1());
        for (int port : {9090, 8001, 991})
            rules << testsupport::answerRule(port, answer, QStringLiteral("from=") + address);
    }
    if (!lan->simulator.start(*lan->host, rules, error, 3600))
        return nullptr;
    slot = std::move(lan);
    return slot.get();
}

// Ticks of a 1 ms timer on the GUI thread: the longest gap between two of them is the longest
// time the event loop did not run.
class TickWatch final : public QObject
{
public:
    TickWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = monotonicNs();
            if (m_last)
                m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestGapMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// What the device list showed when: rows as they were appended, and the moment each address
// first showed its MAC (and vendor) cells filled.
class ListWatch final : public QObject
{
public:
    ListWatch(QTreeWidget* list, bool mac, bool vendor)
        : m_list(list)
        , m_mac(mac)
        , m_vendor(vendor)
    {
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            const qint64 now = monotonicNs();
            for (int r = first; r <= last; ++r) {
                const QTreeWidgetItem* item = m_list->topLevelItem(r);
                m_inserted[item->text(0)].push_back(now);
                noteCells(item, now);
            }
        });
        connect(list->model(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    const qint64 now = monotonicNs();
                    for (int r = from.row(); r <= to.row(); ++r)
                        noteCells(m_list->topLevelItem(r), now);
                });
    }

    void clear()
    {
        m_inserted.clear();
        m_complete.clear();
    }

    bool rowComplete(const QTreeWidgetItem* item) const
    {
        return (!m_mac || !item->text(3).isEmpty()) && (!m_vendor || !item->text(4).isEmpty());
    }

    // Every device listed once, with its cells filled.
    bool settled(const QStringList& devices) const
    {
        if (m_list->topLevelItemCount() != devices.size())
            return false;
        for (int r = 0; r < m_list->topLevelItemCount(); ++r) {
            if (!rowComplete(m_list->topLevelItem(r)))
                return false;
        }
        return true;
    }

    QHash<QString, std::vector<qint64>> m_inserted;
    QHash<QString, qint64> m_complete;

private:
    void noteCells(const QTreeWidgetItem* item, qint64 now)
    {
        if (item && (m_mac || m_vendor) && rowComplete(item) && !m_complete.contains(item->text(0)))
            m_complete.insert(item->text(0), now);
    }

    QTreeWidget* m_list;
    bool m_mac;
    bool m_vendor;
};

void showColumns(Window1& w, bool mac, bool vendor)
{
    // Set as the user leaves them, without the rescans the handlers start.
    const QSignalBlocker b1(w.CheckBox_ShowMAC);
    const QSignalBlocker b2(w.CheckBox_ShowMACvendor);
    w.CheckBox_ShowMAC->setChecked(mac);
    w.CheckBox_ShowMACvendor->setChecked(mac && vendor);
    w.Listbox_IP_List->setColumnCount(mac ? (vendor ? 5 : 4) : 3);
}

void loadVendorFile(Window1& w)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(g_work->path());
    w.get_MAC_CSV_file();
    QDir::setCurrent(before);
}

// Lets the event loop run until `done` or the time is up; returns whether `done` came true.
template <typename Done>
bool runEventsUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

enum Columns { NoMac, Mac, MacAndVendor };

// One scan after the other against range(0) devices; range(1) the columns; range(2) 1 when the
// pings are left to the system's ping program (no ICMP socket).
void BM_ScanDevices(benchmark::State& state)
{
    const QString problem = testsupport::isolationProblem();
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    const int devices = int(state.range(0));
    const bool mac = state.range(1) != NoMac;
    const bool vendor = state.range(1) == MacAndVendor;
    const bool systemPing = state.range(2) != 0;
    QString error;
    Lan* lan = lanWith(devices, &error);
    if (!lan) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    useOnlyInterfaceOf(*lan->host);
    const QByteArray path = qgetenv("PATH");
    if (systemPing) {
        platform::standin::setEchoMethod(platform::standin::EchoMethod::SystemProgram);
        qputenv("PATH", g_work->path().toLocal8Bit() + ':' + path);
    }
    int messages = 0;
    platform::setMessageHook([&messages](const QString&) { ++messages; });

    std::vector<double> scanFactors, rowUs, cellsMs, gapsMs, settleMs;
    int unsettled = 0;
    {
        Window1 w;
        w.show();
        if (vendor)
            loadVendorFile(w);
        showColumns(w, mac, vendor);
        ListWatch list(w.Listbox_IP_List, mac, vendor);
        TickWatch ticks;
        // The first scan also makes the system resolve the devices' addresses.
        w.UDP_send_main();
        runEventsUntil([&] { return list.settled(lan->devices); }, 3000);
        lan->simulator.waitForSent(3 * devices, 3000);

        for (auto _ : state) {
            lan->simulator.clear();
            list.clear();
            ticks.start();
            const qint64 start = monotonicNs();
            w.UDP_send_main();
            const qint64 sent = monotonicNs();
            const bool settled = runEventsUntil([&] { return list.settled(lan->devices); }, 3000);
            const qint64 end = monotonicNs();
            ticks.stop();
            unsettled += settled ? 0 : 1;
            state.SetIterationTime(double(sent - start) / 1e9);
            scanFactors.push_back(double(sent - start) / 1e6 / FloorPerInterfaceMs);
            settleMs.push_back(double(end - start) / 1e6);
            gapsMs.push_back(ticks.longestGapMs());

            lan->simulator.waitForSent(3 * devices, 3000);
            // The k-th answer a device sent became the k-th row of its address.
            QHash<QString, int> taken;
            QHash<QString, qint64> firstSent;
            for (const testsupport::DeviceSimulator::Sent& s : lan->simulator.sent()) {
                const int k = taken[s.from]++;
                if (!firstSent.contains(s.from))
                    firstSent.insert(s.from, s.t);
                const auto& rows = list.m_inserted.value(s.from);
                if (size_t(k) < rows.size())
                    rowUs.push_back(double(rows[size_t(k)] - s.t) / 1e3);
            }
            for (auto it = list.m_complete.cbegin(); it != list.m_complete.cend(); ++it) {
                if (firstSent.contains(it.key()))
                    cellsMs.push_back(double(it.value() - firstSent.value(it.key())) / 1e6);
            }
        }
    }
    platform::setMessageHook(nullptr);
    platform::setInterfaceSource(nullptr);
    if (systemPing) {
        platform::standin::setEchoMethod(platform::standin::EchoMethod::Automatic);
        qputenv("PATH", path);
    }
    state.counters["scan_x_floor_mean"] = std::accumulate(scanFactors.begin(), scanFactors.end(), 0.0)
                                          / double(std::max<size_t>(1, scanFactors.size()));
    state.counters["scan_x_floor_max"] = percentile(scanFactors, 1.0);
    state.counters["row_p50_us"] = percentile(rowUs, 0.5);
    state.counters["row_p99_us"] = percentile(rowUs, 0.99);
    if (mac) {
        state.counters["cells_p50_ms"] = percentile(cellsMs, 0.5);
        state.counters["cells_p99_ms"] = percentile(cellsMs, 0.99);
    }
    state.counters["settle_ms_max"] = percentile(settleMs, 1.0);
    state.counters["gap_ms_max"] = percentile(gapsMs, 1.0);
    state.counters["gap_ms_median"] = percentile(gapsMs, 0.5);
    state.counters["unsettled"] = unsettled;
    state.counters["messages"] = messages;
}
BENCHMARK(BM_ScanDevices)
    ->ArgNames({"devices", "columns", "system_ping"})
    ->Args({1, NoMac, 0})
    ->Args({1, Mac, 0})
    ->Args({1, MacAndVendor, 0})
    ->Args({20, NoMac, 0})
    ->Args({20, Mac, 0})
    ->Args({20, MacAndVendor, 0})
    ->Args({20, MacAndVendor, 1})
    ->Args({200, NoMac, 0})
    ->Args({200, Mac, 0})
    ->Args({200, MacAndVendor, 0})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// ---- one lookup ----

// What the MAC lookups of range(0) answers cost on the thread that makes them, against the
// 200 devices' neighbour table: one at a time as a single lookup goes (a ping, then a reading
// of the table each), or as one burst (a ping each, one reading for all).
void BM_MacLookups(benchmark::State& state)
{
    const QString problem = testsupport::isolationProblem();
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    QString error;
    Lan* lan = lanWith(200, &error);
    if (!lan) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const int count = int(state.range(0));
    const bool burst = state.range(1) != 0;
    const QStringList addresses = lan->devices.mid(0, count);
    platform::ShellCommandRunner runner;
    // The devices answer pings, so the table holds them all.
    discovery::lookUpMacs(runner, lan->devices, [] { return false; });
    QThread::msleep(200);
    int found = 0;
    qint64 spentNs = 0;
    for (auto _ : state) {
        const qint64 start = monotonicNs();
        found = 0;
        if (burst) {
            const discovery::MacBurst reading = discovery::lookUpMacs(runner, addresses, [] { return false; });
            for (const QString& mac : reading.macs)
                found += mac.isEmpty() ? 0 : 1;
        } else {
            for (const QString& address : addresses)
                found += discovery::lookUpMac(runner, address).mac.isEmpty() ? 0 : 1;
        }
        spentNs += monotonicNs() - start;
    }
    state.counters["found"] = found;
    state.counters["per_lookup_us"] = double(spentNs) / 1e3 / double(state.iterations()) / count;
}
BENCHMARK(BM_MacLookups)
    ->ArgNames({"answers", "burst"})
    ->Args({1, 0})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMicrosecond);

// ---- flood ----

constexpr int FloodAddresses = 500;
constexpr int FloodRate = 2000; // answers a second

QString floodAddress(int i)
{
    return QStringLiteral("198.19.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

// Runs inside the test host (this program started again with --flood-sender): sends `rate`
// answers a second for `seconds`, going round `count` source addresses.
int floodSender(int rate, int seconds, const char* target, int port, int count, const QByteArray& payload)
{
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, floodAddress(i).toLatin1().constData(), &local.sin_addr);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            std::perror("flood sender: bind");
            return 2;
        }
        sockets.push_back(fd);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, target, &to.sin_addr);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long stepNs = 1000000000L / rate;
    const long total = long(rate) * seconds;
    long sent = 0;
    for (long n = 0; n < total; ++n) {
        if (::sendto(sockets[size_t(n % count)], payload.constData(), size_t(payload.size()), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to)
            == payload.size())
            ++sent;
        next.tv_nsec += stepNs;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    std::printf("sent %ld\n", sent);
    return 0;
}

// A LAN peer floods the search sockets with answers from 500 addresses while the MAC column is
// shown; range(0) is the flood's length in seconds.
void BM_AnswerFlood(benchmark::State& state)
{
    const QString problem = testsupport::isolationProblem();
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    const int seconds = int(state.range(0));
    testsupport::TestHost host(30);
    QString error;
    if (!host.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QStringList addresses;
    for (int i = 0; i < FloodAddresses; ++i)
        addresses << floodAddress(i) + QStringLiteral("/32");
    // The peer's addresses are on the link, so the system resolves them like any neighbour.
    if (!addHostAddresses(host, addresses)
        || !runIp({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("198.19.0.0/16"), QStringLiteral("dev"),
                   host.localInterface()})) {
        state.SkipWithError("could not set up the flooding peer's addresses");
        return;
    }
    useOnlyInterfaceOf(host);
    int messages = 0;
    platform::setMessageHook([&messages](const QString&) { ++messages; });
    {
        Window1 w;
        w.show();
        showColumns(w, true, false);
        w.UDP_send_main(); // binds the search sockets; nobody answers
        qint64 listed = 0;
        QObject counter;
        QObject::connect(w.Listbox_IP_List->model(), &QAbstractItemModel::rowsInserted, &counter,
                         [&listed](const QModelIndex&, int first, int last) { listed += last - first + 1; });
        TickWatch ticks;
        long sent = 0;
        for (auto _ : state) {
            QProcess* sender = host.spawn({QCoreApplication::applicationFilePath(), QStringLiteral("--flood-sender"),
                                           QString::number(FloodRate), QString::number(seconds), host.localAddress(),
                                           QString::number(w.UDPSocket1->localPort()),
                                           QString::number(FloodAddresses),
                                           QString::fromLatin1(cpuAnswer("Flood").toHex())});
            ticks.start();
            const qint64 start = monotonicNs();
            runEventsUntil([sender] { return sender->state() == QProcess::NotRunning; }, (seconds + 10) * 1000);
            const qint64 sendingEnded = monotonicNs();
            // The sender's own count of the datagrams that left ("sent N").
            const QByteArray report = sender->readAllStandardOutput();
            const qsizetype at = report.lastIndexOf("sent ");
            if (at >= 0)
                sent += report.mid(at + 5).trimmed().toLong();
            // Whatever still waits in the sockets is read now.
            runEventsUntil([&] { return !w.UDPSocket1->hasPendingDatagrams(); }, 30000);
            runEventsUntil([] { return false; }, 500);
            const qint64 drained = monotonicNs();
            ticks.stop();
            state.SetIterationTime(double(drained - start) / 1e9);
            state.counters["flood_s"] = double(sendingEnded - start) / 1e9;
            state.counters["drain_ms"] = double(drained - sendingEnded) / 1e6;
        }
        QSet<QString> unique;
        for (int r = 0; r < w.Listbox_IP_List->topLevelItemCount(); ++r)
            unique.insert(w.Listbox_IP_List->topLevelItem(r)->text(0));
        int withMac = 0;
        for (int r = 0; r < w.Listbox_IP_List->topLevelItemCount(); ++r)
            withMac += w.Listbox_IP_List->topLevelItem(r)->text(3).isEmpty() ? 0 : 1;
        state.counters["gap_ms_max"] = ticks.longestGapMs();
        state.counters["rows"] = w.Listbox_IP_List->topLevelItemCount();
        state.counters["unique_rows"] = double(unique.size());
        state.counters["rows_with_mac"] = withMac;
        state.counters["answers_listed"] = double(listed);
        state.counters["answers_sent"] = double(sent);
        state.counters["messages"] = messages;
    }
    platform::setMessageHook(nullptr);
    platform::setInterfaceSource(nullptr);
    runIp({QStringLiteral("route"), QStringLiteral("del"), QStringLiteral("198.19.0.0/16")});
}
BENCHMARK(BM_AnswerFlood)->ArgName("seconds")->Arg(15)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// ---- the cost of one answer beside many rows ----

QString spoofedAddress(int i)
{
    return QStringLiteral("10.%1.%2.%3").arg(i >> 16 & 255).arg(i >> 8 & 255).arg(i & 255);
}

// An answer from an address not listed yet, in a list of range(0) rows (spoofed senders).
void BM_AnswerFromNewAddress(benchmark::State& state)
{
    if (const QString problem = testsupport::isolationProblem(); !problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    const int rows = int(state.range(0));
    Window1 w;
    const QByteArray answer = cpuAnswer("Spoofed");
    for (int i = 0; i < rows; ++i)
        w.DecodeAnswerString(answer, spoofedAddress(i));
    int next = rows;
    for (auto _ : state)
        w.DecodeAnswerString(answer, spoofedAddress(next++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnswerFromNewAddress)->ArgName("rows")->Arg(0)->Arg(1000)->Arg(20000)->Iterations(2000)->Unit(
    benchmark::kMicrosecond);

// An answer from an address listed in the middle of range(0) rows: its older row goes.
void BM_AnswerFromListedAddress(benchmark::State& state)
{
    if (const QString problem = testsupport::isolationProblem(); !problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    const int rows = int(state.range(0));
    Window1 w;
    const QByteArray answer = cpuAnswer("Listed");
    for (int i = 0; i < rows; ++i)
        w.DecodeAnswerString(answer, spoofedAddress(i));
    int next = rows / 2;
    for (auto _ : state)
        w.DecodeAnswerString(answer, spoofedAddress(next++ % rows));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnswerFromListedAddress)->ArgName("rows")->Arg(1000)->Arg(20000)->Iterations(2000)->Unit(
    benchmark::kMicrosecond);

// The bytes the heap has handed out and not taken back (glibc's count): unlike the resident
// set, it is not hidden by memory that earlier benchmarks freed and this one reuses.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// A list grown to range(0) rows by answers from as many addresses (a flood of spoofed
// senders): the time and the memory one row costs, and what an emptied list gives back.
void BM_ListOfManyRows(benchmark::State& state)
{
    if (const QString problem = testsupport::isolationProblem(); !problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    const int rows = int(state.range(0));
    const QByteArray answer = cpuAnswer("Spoofed");
    for (auto _ : state) {
        Window1 w;
        const double before = heapInUse();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rows; ++i)
            w.DecodeAnswerString(answer, spoofedAddress(i));
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const double grown = heapInUse() - before;
        w.Listbox_IP_List->clear();
        const double keptAfterClear = heapInUse() - before;
        state.SetIterationTime(seconds);
        state.counters["us_per_row"] = seconds * 1e6 / rows;
        state.counters["bytes_per_row"] = grown / rows;
        state.counters["MB_held"] = grown / 1e6;
        state.counters["MB_kept_after_clear"] = keptAfterClear / 1e6;
    }
}
BENCHMARK(BM_ListOfManyRows)->ArgName("rows")->Arg(20000)->Arg(100000)->Arg(145000)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);

bool prepareWorkFolder()
{
    if (!makeVendorFile(g_work->path()))
        return false;
    // The system's ping where no ICMP socket can be had: one datagram to the address has the
    // system resolve it, as a ping would, and the program lives about as long as one.
    QFile ping(g_work->filePath(QStringLiteral("ping")));
    if (!ping.open(QIODevice::WriteOnly))
        return false;
    ping.write("#!/bin/bash\n"
               "target=\"${@: -1}\"\n"
               "{ printf x >/dev/udp/\"$target\"/9; } 2>/dev/null\n"
               "sleep 0.05\n");
    ping.close();
    return ping.setPermissions(ping.permissions() | QFileDevice::ExeOwner);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && qstrcmp(argv[1], "--flood-sender") == 0) {
        // Started inside a test host; run any other way it must not send anything.
        if (const QString problem = testsupport::isolationProblem(); !problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 2;
        }
        return floodSender(atoi(argv[2]), atoi(argv[3]), argv[4], atoi(argv[5]), atoi(argv[6]),
                           QByteArray::fromHex(argv[7]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    g_work = &work;
    if (!work.isValid() || !prepareWorkFolder()) {
        std::fprintf(stderr, "bench_window: could not make the vendor file (is ieee-data installed?)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::map<int, std::unique_ptr<Lan>> lans;
    g_lans = &lans;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lans.clear();
    return 0;
}
