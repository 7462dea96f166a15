// The ping sweep as the user meets it: from the press of "Scan all at ->" to the harvest tick
// that lists the rows, with the real worker and runner against test LANs, and the longest gap
// between the ticks of a 1 ms timer on the GUI thread meanwhile (how long the window froze).
//
//   floor_ratio  sweep time / (253 x 40 ms), the wake-up pings of a silent /24 alone
//   gui_gap_max_ms  longest GUI-thread timer gap during the sweep (scheduling noise included:
//                   run it on an idle machine)
//   press_ms     the press handler alone (shows the window, empties the list, starts the worker)
//   SWEEP_GAPS=1 in the environment prints every gap above 5 ms with its time since the press
#include "common/isolation.h"
#include "common/test_lan.h"
#include "main_window/window1.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr double FloorMs = 253 * 40.0;

std::unique_ptr<testsupport::TestLan> silentLan;
std::unique_ptr<testsupport::TestLan> busyLan;
std::unique_ptr<QTemporaryDir> workDir;

bool makeLans()
{
    if (const QString problem = testsupport::isolationProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return false;
    }
    QString error;
    // A /24 where nobody answers: every wake-up ping waits its 40 ms.
    silentLan = std::make_unique<testsupport::TestLan>(70, QStringLiteral("198.18.70"), 1);
    if (!silentLan->start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    // A /24 with 20 answering addresses spread over the range.
    busyLan = std::make_unique<testsupport::TestLan>(71, QStringLiteral("198.18.71"), 1);
    QList<int> hosts;
    for (int i = 0; i < 20; ++i)
        hosts << 2 + i * 12;
    if (!busyLan->start(&error) || !busyLan->addHost(hosts, QStringLiteral("0a:1b:2c:00:00:71"), true, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    workDir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(workDir->path());
    QFile vendors(QStringLiteral("mac-vendors-export-tab.csv"));
    if (!vendors.open(QIODevice::WriteOnly))
        return false;
    vendors.write("00-1B-21\tIntel Corporate\r\n0A-1B-2C\tAlpha Controls\r\n");
    return true;
}

struct SweepRun
{
    double ms = 0;
    double maxGapMs = 0;
    double pressMs = 0; // the press handler alone
    int rows = 0;
};

// One sweep through the main window's own button, run in the event loop as the user's press
// would be.
SweepRun sweepOnce(Window1& window, const QString& range)
{
    SweepRun run;
    window.ComboBox_IP_Interfaces->setEditText(range);

    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer gapClock;
    qint64 lastTick = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    bool pressed = false;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = gapClock.nsecsElapsed();
        if (qEnvironmentVariableIsSet("SWEEP_GAPS") && now - lastTick > 5000000)
            std::fprintf(stderr, "gap %.1f ms ending at %.1f ms\n", double(now - lastTick) / 1e6, double(now) / 1e6);
        run.maxGapMs = std::max(run.maxGapMs, double(now - lastTick) / 1e6);
        lastTick = now;
        // The harvest switches the progress timer off (within a millisecond of this tick).
        if (pressed && !window.Timer_ChkThreads->isActive()) {
            run.ms = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(5, &loop, [&] {
        clock.start();
        window.BevelButton_NetScan->click();
        run.pressMs = double(clock.nsecsElapsed()) / 1e6;
        pressed = true;
    });
    gapClock.start();
    probe.start();
    loop.exec();
    run.rows = window.Listbox_IP_List->topLevelItemCount();
    return run;
}

void runSweeps(benchmark::State& state, testsupport::TestLan& lan, int expectedRows)
{
    Window1 window;
    window.get_MAC_CSV_file();
    window.show();
    window.CheckBox_ShowMAC->setChecked(true);
    window.CheckBox_ShowMACvendor->setChecked(true);
    const QString range = lan.subnet() + QStringLiteral(".2...254 Ethernet adapter ") + lan.bridge() + u':';

    double gap = 0;
    double press = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const SweepRun run = sweepOnce(window, range);
        state.SetIterationTime(run.ms / 1000.0);
        totalMs += run.ms;
        gap = std::max(gap, run.maxGapMs);
        press = std::max(press, run.pressMs);
        if (run.rows != expectedRows) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 rows listed, %2 expected").arg(run.rows).arg(expectedRows)));
            return;
        }
    }
    state.counters["floor_ratio"] = benchmark::Counter(totalMs / FloorMs, benchmark::Counter::kAvgIterations);
    state.counters["gui_gap_max_ms"] = gap;
    state.counters["press_ms"] = press;
}

// A silent /24: 253 wake-up pings of 40 ms, an ARP table without neighbours of the range.
void BM_SweepSilent24(benchmark::State& state)
{
    runSweeps(state, *silentLan, 0);
}
BENCHMARK(BM_SweepSilent24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// 20 answering hosts, MAC and vendor shown: their wake-up pings are quick, and each adds its
// verification ping and the vendor's MAC lookup.
void BM_Sweep20Hosts(benchmark::State& state)
{
    runSweeps(state, *busyLan, 20);
}
BENCHMARK(BM_Sweep20Hosts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!makeLans())
        return 1;
    platform::setMessageHook([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    busyLan.reset();
    silentLan.reset();
    return 0;
}
