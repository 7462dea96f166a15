// Cost of the commands the program runs most: "arp -a", "ipconfig" and the sweep's
// "ping A -n 1 -w 40" to an address that does not answer (253 of them per sweep), whose
// time above the 40 ms wait is the runner's overhead.
#include "platform/shell_command_runner.h"

#include "common/isolation.h"
#include "common/test_hosts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using platform::ShellCommandRunner;

namespace {

std::unique_ptr<testsupport::TestHost> host;

bool makeHost()
{
    // Pings leave only inside an isolated namespace that holds nothing but loopback and our links.
    const QString problem = testsupport::isolationProblem();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return false;
    }
    host = std::make_unique<testsupport::TestHost>(41);
    QString error;
    if (!host->start(&error)) {
        std::fprintf(stderr, "test host: %s\n", qPrintable(error));
        return false;
    }
    // A neighbour in the table, so that "arp -a" has a block to lay out.
    ShellCommandRunner runner;
    runner.execute(QStringLiteral("ping %1 -n 1 -w 1000").arg(host->hostAddress()));
    return runner.exitStatus() == 0;
}

// `line` once an iteration; its output must name `expected`, or the figure measures nothing.
void runCommand(benchmark::State& state, const QString& line, const QString& expected, const char* missing)
{
    ShellCommandRunner runner;
    for (auto _ : state) {
        runner.execute(line);
        benchmark::DoNotOptimize(runner.result().size());
    }
    if (!runner.result().contains(expected))
        state.SkipWithError(missing);
}

void BM_ArpTable(benchmark::State& state)
{
    runCommand(state, QStringLiteral("arp -a"), host->hostAddress(), "arp -a does not list the test host");
}
BENCHMARK(BM_ArpTable)->Unit(benchmark::kMicrosecond);

void BM_Ipconfig(benchmark::State& state)
{
    runCommand(state, QStringLiteral("ipconfig"), host->localAddress(), "ipconfig does not list the test link");
}
BENCHMARK(BM_Ipconfig)->Unit(benchmark::kMicrosecond);

// As the sweep does it: each host number once, run limit 50, nobody answers.
void BM_PingSilentWakeUp(benchmark::State& state)
{
    ShellCommandRunner runner;
    runner.setRunLimit(50);
    int hostNumber = 3;
    double overheadSum = 0, overheadMax = 0;
    bool allTimedOut = true;
    for (auto _ : state) {
        const QString line = QStringLiteral("ping %1.%2 -n 1 -w 40").arg(host->subnet()).arg(hostNumber);
        hostNumber = hostNumber >= 254 ? 3 : hostNumber + 1;
        QElapsedTimer clock;
        clock.start();
        runner.execute(line);
        const double overhead = double(clock.nsecsElapsed()) / 1e6 - 40.0;
        overheadSum += overhead;
        overheadMax = std::max(overheadMax, overhead);
        allTimedOut = allTimedOut && runner.result().contains(QLatin1String("Request timed out."))
                      && runner.errorCode() == 0;
    }
    if (!allTimedOut)
        state.SkipWithError("a silent ping did not time out at its wait");
    state.counters["overhead_ms"] = overheadSum / double(state.iterations());
    state.counters["overhead_max_ms"] = overheadMax;
}
BENCHMARK(BM_PingSilentWakeUp)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_PingAnswered(benchmark::State& state)
{
    ShellCommandRunner runner;
    runner.setRunLimit(1000);
    const QString line = QStringLiteral("ping %1 -n 1 -w 40").arg(host->hostAddress());
    for (auto _ : state)
        runner.execute(line);
    if (runner.exitStatus() != 0)
        state.SkipWithError("the test host did not answer");
}
BENCHMARK(BM_PingAnswered)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!makeHost())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host.reset();
    return 0;
}
