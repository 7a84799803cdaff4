// One tick of the poll timer against the gauge simulator (the exchange through the transfer library, the
// frame decoding and the display update), and saving a long test into a library and reading its samples
// back into the sample grid. Run with GAUGESIM naming the simulator program.

#include "bench_support.h"
#include "easyusb_transfer.h"
#include "fenmark/frame_tracker.h"
#include "fenmark/test_library.h"
#include "gaugesim_process.h"
#include "suite/testing/temp_dir.h"
#include "test_grids.h"
#include "tfrm_main.h"

#include <cstdlib>
#include <fstream>

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

suite::testing::TempDir& folder() {
    static suite::testing::TempDir dir;
    return dir;
}

void BM_PollTick(benchmark::State& state) {
    GaugeSimProcess sim(folder() / "bench.sock", {"--profile", "sine", "--amplitude", "40"});
    if (!sim.running()) {
        state.SkipWithError("GAUGESIM does not name a gauge simulator");
        return;
    }
    ::setenv("EASYUSB23XX", sim.target().c_str(), 1);
    std::ofstream(folder() / "system.ini") << "[system]\nreadpl=0\n"; // ticks only from the benchmark
    fenmark::Tfrm_main window({fenmark::easyUsbTransfer(), folder().path(), {}});
    window.show();
    window.findChild<QAction*>("act_link")->trigger();
    if (!window.linked()) {
        state.SkipWithError("could not go online");
        return;
    }
    for (auto _ : state) {
        window.pollTick();
        QCoreApplication::processEvents();
    }
    if (!window.linked())
        state.SkipWithError("went offline during the run");
}
BENCHMARK(BM_PollTick)->Unit(benchmark::kMicrosecond);

void BM_DecodeFrame(benchmark::State& state) {
    std::string frame = "5500080800000047533100003030320000000001F40000303031313C310000303030363431";
    frame.resize(512, '3');
    fenmark::FrameTracker tracker;
    for (auto _ : state) {
        tracker.clearCache();
        benchmark::DoNotOptimize(tracker.datasplit(frame));
    }
}
BENCHMARK(BM_DecodeFrame);

// "Save" of a test with this many samples (one batch into tcssj), then the sample grid reopened on it.
void BM_SaveAndReopenSamples(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<fenmark::Sample> samples = fenmark::bench::swingSamples(count);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto file = folder() / ("save" + std::to_string(round++) + ".rmd");
        fenmark::Tfrm_main::ResToFile("SRC1", "FILE1", file);
        fenmark::TestLibrary library(file);
        fenmark::NewTestRow row;
        row.csmc = "long test";
        row.tsms = "force/time";
        const std::int32_t sid = library.addTest(row);
        state.ResumeTiming();

        library.addSamples(sid, samples);
        fenmark::SampleTableModel grid;
        grid.setSamples(sid, library.samples(sid));
        if (grid.rowCount() != int(count))
            state.SkipWithError("samples lost");
    }
    state.counters["samples"] = double(count);
}
BENCHMARK(BM_SaveAndReopenSamples)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Only reopening the sample grid of a saved long test (a row change in the test grid).
void BM_ReopenSamples(benchmark::State& state) {
    const auto file = folder() / "reopen.rmd";
    fenmark::Tfrm_main::ResToFile("SRC1", "FILE1", file);
    fenmark::TestLibrary library(file);
    const std::int32_t sid = library.addTest({});
    std::vector<fenmark::Sample> samples(100000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = {double(i + 1) / 100, double(i % 1000)};
    library.addSamples(sid, samples);
    for (auto _ : state) {
        fenmark::SampleTableModel grid;
        grid.setSamples(sid, library.samples(sid));
        benchmark::DoNotOptimize(grid.rowCount());
    }
}
BENCHMARK(BM_ReopenSamples)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return fenmark::bench::runBenchmarks<QApplication>(argc, argv);
}
