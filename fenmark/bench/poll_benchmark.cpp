// One tick of the poll timer against the gauge simulator: the exchange through the transfer library,
// the frame decoding and the display update. Run with GAUGESIM naming the simulator program.

#include "easyusb_transfer.h"
#include "fenmark/frame_tracker.h"
#include "gaugesim_process.h"
#include "suite/testing/temp_dir.h"
#include "tfrm_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

namespace {

// A single temporary folder, made on first use and kept until the program exits, holds both the
// simulator's socket and the system.ini that the window reads.
suite::testing::TempDir& folder()
{
    static suite::testing::TempDir dir;
    return dir;
}

void BM_PollTick(benchmark::State& state)
{
    GaugeSimProcess sim(folder() / "bench.sock", {"--profile", "sine", "--amplitude", "40"});
    // If the simulator process did not start, the benchmark is skipped with a message instead of
    // timing nothing.
    if (!sim.running()) {
        state.SkipWithError("GAUGESIM does not name a gauge simulator");
        return;
    }
    ::setenv("EASYUSB23XX", sim.target().c_str(), 1);
    std::ofstream(folder() / "system.ini") << "[system]\nreadpl=0\n"; // ticks only from the benchmark
    fenmark::Tfrm_main window({fenmark::easyUsbTransfer(), folder().path(), {}});
    window.show();
    // The window must own a QAction named act_link, or findChild returns null here.
    window.findChild<QAction*>("act_link")->trigger();
    if (!window.linked()) {
        state.SkipWithError("could not go online");
        return;
    }
    // Each iteration runs one tick and then the events it queued, so the time includes the display
    // update.
    for (auto _ : state) {
        window.pollTick();
        QCoreApplication::processEvents();
    }
    // Checked after the loop, so a link lost partway through marks the whole result as an error.
    if (!window.linked())
        state.SkipWithError("went offline during the run");
}
BENCHMARK(BM_PollTick)->Unit(benchmark::kMicrosecond);

void BM_DecodeFrame(benchmark::State& state)
{
    std::string frame = "5500080800000047533100003030320000000001F40000303031313C310000303030363431";
    frame.resize(512, '3');
    fenmark::FrameTracker tracker;
    for (auto _ : state) {
        // The cache is cleared on each pass, so every call decodes the frame afresh.
        tracker.clearCache();
        benchmark::DoNotOptimize(tracker.datasplit(frame));
    }
}
BENCHMARK(BM_DecodeFrame);

} // namespace

int main(int argc, char** argv)
{
    // A platform the caller already chose is kept; otherwise offscreen lets the run work without a
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
