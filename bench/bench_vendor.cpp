// MAC vendor table with the full IEEE registry (Debian's ieee-data, made into the vendor file
// by scripts/make-vendor-file): loading the file, and one lookup through the index against
// walking the rows in file order.
#include "common/oracles.h"
#include "discovery/vendor_table.h"
#include "main_window/window1.h"
#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {
QTemporaryDir* g_dir = nullptr;
discovery::VendorTable* g_table = nullptr;

QString vendorFilePath()
{
    return g_dir->filePath(QLatin1String(discovery::VendorFileName));
}

QByteArray vendorFileContent()
{
    QFile file(vendorFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum Sample { RegistryHits, MaLHits, Misses };

// 1024 MAC addresses: ones that the registry names (drawn from all its rows, or from its
// MA-L rows, which stand last in the file), or ones in locally administered space that no
// row names.
QStringList sampleMacs(Sample sample)
{
    QRandomGenerator random(42);
    const QString hex = QStringLiteral("0123456789ABCDEF");
    QStringList macs;
    while (macs.size() < 1024) {
        QString mac = QStringLiteral("00-00-00-00-00-00");
        for (qsizetype i = 0; i < mac.size(); ++i) {
            if (mac.at(i) != u'-')
                mac[i] = hex.at(random.bounded(16));
        }
        if (sample == Misses) {
            mac[1] = u'2';
        } else {
            const QString prefix = testsupport::VendorTableProbe::row(*g_table, random.bounded(int(g_table->size()))).prefix;
            if (sample == MaLHits && prefix.size() != 8)
                continue;
            mac.replace(0, prefix.size(), prefix);
        }
        macs << mac;
    }
    return macs;
}

// One lookup an iteration, going round the 1024 addresses of `macs`.
template<typename Lookup>
void lookUpInTurn(benchmark::State& state, const QStringList& macs, Lookup lookup)
{
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(macs.at(i)));
        i = (i + 1) & 1023;
    }
}

void BM_VendorLookupIndexed(benchmark::State& state)
{
    lookUpInTurn(state, sampleMacs(Sample(state.range(0))), [](const QString& mac) { return g_table->vendorOf(mac); });
    state.counters["rows"] = double(g_table->size());
}
BENCHMARK(BM_VendorLookupIndexed)->Arg(RegistryHits)->Arg(MaLHits)->Arg(Misses)->ArgName("sample");

void BM_VendorLookupLinear(benchmark::State& state)
{
    const testsupport::VendorRowsByScan scan(*g_table);
    lookUpInTurn(state, sampleMacs(Sample(state.range(0))), [&scan](const QString& mac) { return scan.vendorOf(mac); });
    state.counters["rows"] = double(g_table->size());
}
BENCHMARK(BM_VendorLookupLinear)->Arg(RegistryHits)->Arg(MaLHits)->Arg(Misses)->ArgName("sample")
    ->Unit(benchmark::kMicrosecond);

// Reading and parsing the file, index included.
void BM_VendorFileParse(benchmark::State& state)
{
    const QByteArray content = vendorFileContent();
    for (auto _ : state) {
        discovery::VendorTable table;
        table.load(content);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(BM_VendorFileParse)->Unit(benchmark::kMillisecond);

// The same at the size limit, for a file none of whose prefixes can begin a MAC address: the
// registry with its prefixes written with colons, over and over. Every row is looked at to
// find that out.
void BM_VendorFileParseNoMacPrefix(benchmark::State& state)
{
    QByteArray registry = vendorFileContent();
    registry.replace('-', ':');
    QByteArray content;
    while (content.size() + registry.size() <= discovery::MaxVendorFileBytes)
        content += registry;
    for (auto _ : state) {
        discovery::VendorTable table;
        table.load(content);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetBytesProcessed(state.iterations() * content.size());
    state.counters["file_mb"] = double(content.size()) / 1e6;
}
BENCHMARK(BM_VendorFileParseNoMacPrefix)->Unit(benchmark::kMillisecond);

// What the loaded table holds on the heap, as the allocator counts it, against the file's size.
void BM_VendorTableMemory(benchmark::State& state)
{
    const QByteArray content = vendorFileContent();
    double ratio = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        auto table = std::make_unique<discovery::VendorTable>();
        table->load(content);
        const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        ratio = double(after - before) / double(content.size());
        benchmark::DoNotOptimize(table->size());
    }
    state.counters["file_mb"] = double(content.size()) / 1e6;
    state.counters["table_mb"] = ratio * double(content.size()) / 1e6;
    state.counters["table_per_file_byte"] = ratio;
}
BENCHMARK(BM_VendorTableMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// The whole start-up load as the main window does it: the file from the working directory.
void BM_GetMacCsvFile(benchmark::State& state)
{
    QDir::setCurrent(g_dir->path());
    Window1 window;
    for (auto _ : state) {
        window.get_MAC_CSV_file();
        benchmark::DoNotOptimize(window.MAC_Vendor_Last());
    }
    state.counters["rows"] = double(window.MAC_Vendor_Last() + 1);
}
BENCHMARK(BM_GetMacCsvFile)->Unit(benchmark::kMillisecond);

// One vendor lookup through the main window, as the device list and the sweep make it.
void BM_GetMacVendor(benchmark::State& state)
{
    QDir::setCurrent(g_dir->path());
    Window1 window;
    window.get_MAC_CSV_file();
    lookUpInTurn(state, sampleMacs(RegistryHits), [&window](const QString& mac) { return window.Get_MAC_vendor(mac); });
}
BENCHMARK(BM_GetMacVendor);
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    if (!makeVendorFile(dir.path())) {
        std::fprintf(stderr, "bench_vendor: could not make the vendor file (is ieee-data installed?)\n");
        return 1;
    }
    discovery::VendorTable table;
    table.load(vendorFileContent());
    g_table = &table;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
