// Start-up: from starting the program to its first search request on the wire, with the
// registry's vendor file in the working folder, and the program's peak memory. A simulated
// device on a test host notes when the request arrives (CLOCK_MONOTONIC is shared with it).
//
// BM_StartUpProgram starts the real program. BM_StartUpInProcess starts this benchmark once
// more (--startup-child), which opens the main window as the program does and also notes when
// the window is first painted and when the vendor table is there. BM_StartUpFloor starts a
// bare Qt program (--floor-child): one window of the main window's size with one button, shown
// and on screen, then one datagram to the simulator. That is the floor: what the libraries
// and the window system cost before any program of this kind can send; the program's own
// share of its start-up is its time less the floor's. Run through scripts/bench (isolated network namespace); set
// QT_QPA_PLATFORM=xcb with an X server inside the namespace to measure against one.
#include "app/quelmar.h"
#include "main_window/window1.h"
#include "windows/live_window.h"
#include "common/device_simulator_client.h"
#include "common/isolation.h"
#include "common/test_hosts.h"
#include "bench_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using testsupport::monotonicNs;

namespace {

QTemporaryDir* g_work = nullptr; // the working folder the program starts in
testsupport::TestHost* g_host = nullptr;
testsupport::DeviceSimulator* g_simulator = nullptr;

// Peak resident memory of a running process, in MB.
double peakMemoryMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

struct Run
{
    double firstRequestMs = -1;
    double paintMs = -1;
    double vendorTableMs = -1;
    double peakMb = -1;
};

// Starts `program` in the working folder and waits for its first request.
Run startOnce(const QString& program, const QStringList& arguments)
{
    Run run;
    // Whatever the simulator noted of an earlier run is read and dropped first.
    g_simulator->sync();
    g_simulator->clear();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(g_work->path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 start = monotonicNs();
    process.start();
    if (!process.waitForStarted(10000))
        return run;
    const qint64 until = start + 10'000'000'000LL;
    QList<testsupport::DeviceSimulator::Received> received;
    while (received.isEmpty() && monotonicNs() < until) {
        g_simulator->waitForSent(1, 5); // reads what the simulator printed so far
        received = g_simulator->received();
    }
    if (!received.isEmpty())
        run.firstRequestMs = double(received.constFirst().t - start) / 1e6;
    // Long enough for whatever start-up leaves to a worker, and a scan, to have ended.
    QThread::msleep(1500);
    run.peakMb = peakMemoryMb(process.processId());
    process.kill();
    process.waitForFinished(5000);
    const QByteArray out = process.readAllStandardOutput();
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("paint "))
            run.paintMs = double(line.mid(6).toLongLong() - start) / 1e6;
        if (line.startsWith("vendor "))
            run.vendorTableMs = double(line.mid(7).toLongLong() - start) / 1e6;
    }
    return run;
}

void report(benchmark::State& state, const std::vector<Run>& runs)
{
    std::vector<double> request, paint, vendor, peak;
    int paintedFirst = 0;
    int paintedBeforeVendorTable = 0;
    for (const Run& r : runs) {
        request.push_back(r.firstRequestMs);
        peak.push_back(r.peakMb);
        if (r.paintMs >= 0) {
            paint.push_back(r.paintMs);
            paintedFirst += r.paintMs < r.firstRequestMs ? 1 : 0;
            paintedBeforeVendorTable += r.vendorTableMs < 0 || r.paintMs < r.vendorTableMs ? 1 : 0;
        }
        if (r.vendorTableMs >= 0)
            vendor.push_back(r.vendorTableMs);
    }
    state.counters["first_request_ms_median"] = percentile(request, 0.5);
    state.counters["first_request_ms_min"] = percentile(request, 0.0);
    state.counters["first_request_ms_max"] = percentile(request, 1.0);
    state.counters["peak_mb_max"] = percentile(peak, 1.0);
    if (!paint.empty()) {
        state.counters["paint_ms_median"] = percentile(paint, 0.5);
        state.counters["painted_before_request"] = paintedFirst;
        state.counters["painted_before_vendor_table"] = paintedBeforeVendorTable;
    }
    if (!vendor.empty())
        state.counters["vendor_table_ms_median"] = percentile(vendor, 0.5);
}

template <typename Start>
void measureStartUps(benchmark::State& state, Start start)
{
    const QString problem = testsupport::isolationProblem();
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    std::vector<Run> runs;
    for (auto _ : state) {
        const Run run = start();
        if (run.firstRequestMs < 0) {
            state.SkipWithError("no request arrived");
            return;
        }
        state.SetIterationTime(run.firstRequestMs / 1e3);
        runs.push_back(run);
    }
    report(state, runs);
}

void BM_StartUpProgram(benchmark::State& state)
{
    measureStartUps(state, [] { return startOnce(QStringLiteral(QUELMAR_BINARY), {}); });
}
BENCHMARK(BM_StartUpProgram)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

void BM_StartUpInProcess(benchmark::State& state)
{
    measureStartUps(state,
                    [] { return startOnce(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-child")}); });
}
BENCHMARK(BM_StartUpInProcess)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

void BM_StartUpFloor(benchmark::State& state)
{
    measureStartUps(state, [] {
        return startOnce(QCoreApplication::applicationFilePath(), {QStringLiteral("--floor-child"), g_host->hostAddress()});
    });
}
BENCHMARK(BM_StartUpFloor)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

// Notes the first paint of the main window or of one of its controls.
class PaintWatch final : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            if (qobject_cast<const Window1*>(window)) {
                m_seen = true;
                std::printf("paint %lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

// The program's start-up, as its main() does it.
int startUpChild(int argc, char** argv)
{
    // The opening scan broadcasts: never outside an isolated namespace.
    if (const QString problem = testsupport::isolationProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    Q_UNUSED(argc);
    Quelmar app(qtArgc, qtArgv);
    PaintWatch paints;
    app.installEventFilter(&paints);
    std::unique_ptr<Window1> mainWindow;
    QTimer::singleShot(0, &app, [&mainWindow] { mainWindow.reset(Window1::Instance()); });
    // Notes when the vendor table is there (its last row known), looking each millisecond.
    QTimer vendorWatch;
    vendorWatch.setTimerType(Qt::PreciseTimer);
    vendorWatch.setInterval(1);
    QObject::connect(&vendorWatch, &QTimer::timeout, &app, [&vendorWatch] {
        const Window1* w = LiveWindow<Window1>::live();
        if (w && w->MAC_Vendor_Last() >= 0) {
            vendorWatch.stop();
            std::printf("vendor %lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
        }
    });
    vendorWatch.start();
    return app.exec();
}

// The floor: a bare Qt program that shows a window like the main window, waits until it is
// on screen, and sends one datagram to `argv[2]`.
int floorChild(int argc, char** argv)
{
    if (const QString problem = testsupport::isolationProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    if (argc < 3)
        return 2;
    const QHostAddress target(QString::fromLatin1(argv[2]));
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QWidget window;
    window.resize(Window1::DesignSize);
    auto* button = new QPushButton(QStringLiteral("Scan"), &window);
    button->setGeometry(20, 20, 100, 22);
    QUdpSocket socket;
    QTimer::singleShot(0, &app, [&] {
        window.show();
        // The expose is handled, and the window painted, within the call that sees it.
        while (!window.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        socket.writeDatagram(QByteArrayLiteral("floor"), target, 9090);
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && qstrcmp(argv[1], "--startup-child") == 0)
        return startUpChild(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--floor-child") == 0)
        return floorChild(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    g_work = &work;
    if (!makeVendorFile(work.path())) {
        std::fprintf(stderr, "bench_startup: could not make the vendor file (is ieee-data installed?)\n");
        return 1;
    }
    const QString problem = testsupport::isolationProblem();
    std::unique_ptr<testsupport::TestHost> host;
    std::unique_ptr<testsupport::DeviceSimulator> simulator;
    if (problem.isEmpty()) {
        host = std::make_unique<testsupport::TestHost>(1);
        simulator = std::make_unique<testsupport::DeviceSimulator>();
        QString error;
        if (!host->start(&error) || !simulator->start(*host, {}, &error, 3600)) {
            std::fprintf(stderr, "bench_startup: %s\n", qPrintable(error));
            return 1;
        }
        g_host = host.get();
        g_simulator = simulator.get();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
