// Speed of the test library's heaviest paths: one batch of 1 000 000 samples, reading them back, and
// jettool export against mdb-export on the same file (run with the jettool path as the first argument).
#include "jet/database.h"
#include "jet/fenmark_template.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <benchmark/benchmark.h>

namespace {

// Shared by every benchmark: the read and export runs measure the file the insert benchmark
// leaves, so they depend on running after it. main removes the file at the end.
const std::filesystem::path kFile = std::filesystem::temp_directory_path() / "jet_bench_samples.rmd";
std::string jettoolPath;

std::vector<jet::Row> samples(int count) {
    // Row k holds k*0.001, (k % 2000)*0.25 - 250, a null and sid 1 + k/10000. For k = 12345 that
    // gives 12.345, -163.75, null and sid 2, so a million rows spread over sids 1 to 100.
    std::vector<jet::Row> rows;
    rows.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k)
        rows.push_back({jet::Decimal::fromDouble(k * 0.001, 12).value(),
                        jet::Decimal::fromDouble((k % 2000) * 0.25 - 250, 12).value(), std::monostate{},
                        std::int32_t(1 + k / 10000)});
    return rows;
}

void BM_InsertMillionSamplesInOneBatch(benchmark::State& state) {
    const auto rows = samples(1000000);
    for (auto _ : state) {
        // Recreating the template in each iteration makes every insert start from an empty tcssj.
        jet::createFenmarkTemplate(kFile);
        jet::Database db = jet::Database::open(kFile);
        db.insert("tcssj", rows);
        benchmark::DoNotOptimize(db.rowCount("tcssj"));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_InsertMillionSamplesInOneBatch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadMillionSamples(benchmark::State& state) {
    for (auto _ : state) {
        jet::Database db = jet::Database::open(kFile, jet::Database::Access::ReadOnly);
        std::size_t n = 0;
        // Returning true keeps the scan going. The comma expression counts the row first.
        db.scan("tcssj", [&](jet::RowId, const jet::Row&) { return ++n, true; });
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ReadMillionSamples)->Unit(benchmark::kMillisecond)->Iterations(3);

double secondsOf(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    // A failing command is only reported, and its elapsed time is still returned.
    if (std::system(command.c_str()) != 0)
        std::cerr << "failed: " << command << "\n";
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExportJettool(benchmark::State& state) {
    for (auto _ : state)
        secondsOf(jettoolPath + " export " + kFile.string() + " tcssj > /dev/null");
}
BENCHMARK(BM_ExportJettool)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportMdbtools(benchmark::State& state) {
    for (auto _ : state)
        secondsOf("mdb-export " + kFile.string() + " tcssj > /dev/null");
}
BENCHMARK(BM_ExportMdbtools)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // A first argument that starts with '-' is left for the benchmark flags, and "jettool" is then
    // looked up on PATH.
    jettoolPath = argc > 1 && argv[1][0] != '-' ? argv[1] : "jettool";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(kFile);
    return 0;
}
