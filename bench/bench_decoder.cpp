// Answer decoding: throughput per kind of answer, the cost of listing an answer, and the time
// from an answer's arrival to its row in the list during a scan (against a simulated device
// on a test host; run through scripts/bench, which isolates the network).
#include "discovery/answer_decoder.h"
#include "main_window/window1.h"
#include "platform/network_interfaces.h"
#include "common/device_answers.h"
#include "common/device_simulator_client.h"
#include "common/isolation.h"
#include "common/test_hosts.h"
#include "bench_support.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <vector>

using testsupport::cpuAnswer;
using testsupport::isolationProblem;
using testsupport::monotonicNs;

namespace {

QByteArray panelText(int length)
{
    QByteArray a(length, '\0');
    for (int i = 61; i < length; ++i)
        a[i] = (i % 7 == 0) ? '\0' : char('A' + i % 26);
    return a;
}

QByteArray fpweb2()
{
    QList<QByteArray> words{"ID001"};
    for (int i = 1; i <= 8; ++i)
        words << "w" + QByteArray::number(i);
    words << "Line" << "Hall" << "18";
    for (int i = 0; i < 13; ++i)
        words << "t" + QByteArray::number(i);
    QByteArray a = words.join(' ');
    return a + QByteArray(140 - a.size(), 'z');
}

// One sample answer per kind, and one datagram that is no answer.
const std::vector<std::pair<const char*, QByteArray>>& samples()
{
    static const std::vector<std::pair<const char*, QByteArray>> s{
        {"cpu", cpuAnswer("FP7 CPU")},
        {"panel84", panelText(84)},
        {"panel84_code", [] { QByteArray a = panelText(84); a.replace(70, 4, "UN31"); return a; }()},
        {"panel148", panelText(148)},
        {"panel148_code", [] { QByteArray a = panelText(148); a.replace(140, 4, "UN70"); return a; }()},
        {"answer406", panelText(406)},
        {"fpweb2", fpweb2()},
        {"no_answer_1400", QByteArray(1400, 'x')},
    };
    return s;
}

void BM_DecodeAnswer(benchmark::State& state)
{
    const auto& [name, answer] = samples().at(size_t(state.range(0)));
    state.SetLabel(name);
    for (auto _ : state) {
        QList<discovery::DecodedRow> rows = discovery::decodeAnswer(answer);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations()); // answers per second
    state.SetBytesProcessed(state.iterations() * answer.size());
}
BENCHMARK(BM_DecodeAnswer)->DenseRange(0, 7);

// One answer listed in a list that already holds `range(0)` other devices: decoding, the
// row, and the search for an older row of the same address.
void BM_ListAnswer(benchmark::State& state)
{
    const QString problem = isolationProblem();
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    const int others = int(state.range(0));
    Window1 w;
    for (int i = 0; i < others; ++i)
        w.DecodeAnswerString(cpuAnswer("Other"), QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256));
    const QByteArray answer = cpuAnswer("FP7 CPU");
    const QString ip = QStringLiteral("198.18.1.2");
    for (auto _ : state)
        w.DecodeAnswerString(answer, ip);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListAnswer)->Arg(0)->Arg(100)->Arg(1000);

// A scan against a device that answers each request at once. The time is from the device's
// send (CLOCK_MONOTONIC, shared with the test host) to the row's insertion; the link itself
// (a veth pair) adds a few microseconds. One iteration is one scan with three answers.
void BM_ArrivalToRowDuringScan(benchmark::State& state)
{
    const QString problem = isolationProblem();
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    testsupport::TestHost host(1);
    QString error;
    if (!host.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QByteArray answer = cpuAnswer("FP7 CPU");
    testsupport::DeviceSimulator sim;
    if (!sim.start(host,
                   {testsupport::answerRule(9090, answer), testsupport::answerRule(8001, answer),
                    testsupport::answerRule(991, answer)},
                   &error, 300)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    useOnlyInterfaceOf(host);

    Window1 w;
    std::vector<qint64> rowTimes;
    QObject watcher; // gone before the window
    QObject::connect(w.Listbox_IP_List->model(), &QAbstractItemModel::rowsInserted, &watcher,
                     [&] { rowTimes.push_back(monotonicNs()); });
    std::vector<double> latenciesUs;
    bool warm = false;

    for (auto _ : state) {
        rowTimes.clear();
        sim.clear();
        w.UDP_send_main();
        // The simulator's three sends for this scan.
        const QList<qint64> sent = sim.waitForSent(3, 2000) ? sim.sentTimes() : QList<qint64>();
        if (sent.size() != 3 || rowTimes.size() != 3) {
            state.SkipWithError("an answer went missing");
            break;
        }
        double total = 0;
        for (size_t i = 0; i < 3; ++i) {
            const double us = double(rowTimes[i] - sent[qsizetype(i)]) / 1000.0;
            total += us;
            if (warm)
                latenciesUs.push_back(us);
        }
        warm = true; // the first scan also resolves the neighbour's address
        state.SetIterationTime(total / 3 / 1e6);
    }
    platform::setInterfaceSource(nullptr);
    if (!latenciesUs.empty()) {
        state.counters["median_us"] = percentile(latenciesUs, 0.5);
        state.counters["p90_us"] = percentile(latenciesUs, 0.9);
        state.counters["max_us"] = percentile(latenciesUs, 1.0);
    }
}
BENCHMARK(BM_ArrivalToRowDuringScan)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
