// The force chart with a stored curve of a million points: opening it from the library ("Open chart"),
// rebuilding it from its million samples read from the library ("Redraw chart"), one zoom step, and
// reading the samples of a test (as a row change does). Run by hand; the window is on the offscreen platform.

#include "bench_support.h"
#include "fenmark/curve_text.h"
#include "fenmark/test_library.h"
#include "force_chart_view.h"
#include "suite/testing/temp_dir.h"
#include "tfrm_main.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <QAction>
#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kPoints = 1000000;

struct LongTest {
    suite::testing::TempDir dir;
    std::filesystem::path file = dir / "long.rmd";
    std::int32_t sid = 0;

    LongTest() {
        const auto started = std::chrono::steady_clock::now();
        fenmark::Tfrm_main::ResToFile("SRC1", "FILE1", file);
        fenmark::TestLibrary library(file);
        fenmark::NewTestRow row;
        row.csmc = "one million";
        row.tsms = "force/time";
        row.dw = "N";
        row.sx = 300;
        row.xx = 100;
        row.xsws = 2;
        row.cssj = jet::DateTime::nowLocal();
        sid = library.addTest(row);
        std::vector<fenmark::Sample> samples(kPoints);
        std::vector<fenmark::CurvePoint> curve(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            // 10 ms apart, a slow swing with some noise as a real recording has.
            const double x = double(i + 1) / 100;
            const double y = std::round((250 * std::sin(x / 40) + double(i * 7919 % 100) / 10) * 100) / 100;
            samples[i] = {x, y};
            curve[i] = {x, y};
        }
        library.addSamples(sid, samples);
        fenmark::TestSummary summary;
        const std::string text = fenmark::writeCurveText(curve);
        summary.chartdata.assign(text.begin(), text.end());
        summary.tsdw = "(N)";
        library.saveSummary(sid, summary);
        std::fprintf(stderr, "library with %zu samples and a %zu-byte stored curve written in %.1f s\n",
                     kPoints, text.size(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
};

LongTest& longTest() {
    static LongTest test;
    return test;
}

fenmark::Tfrm_main& window() {
    static fenmark::Tfrm_main* w = [] {
        auto* win = new fenmark::Tfrm_main({fenmark::UsbTransfer{}, longTest().dir.path(),
                                            QString::fromStdString(longTest().file.string())});
        win->resize(1280, 960);
        win->show();
        QCoreApplication::processEvents();
        return win;
    }();
    return *w;
}

void trigger(const char* action) {
    window().findChild<QAction*>(action)->trigger();
}

void BM_OpenChart(benchmark::State& state) {
    window(); // made and shown (its grid reading the samples) before the clock runs
    for (auto _ : state) {
        trigger("act_openchart");
        if (window().chart()->curve().size() != kPoints)
            state.SkipWithError("the curve was not opened whole");
    }
}
BENCHMARK(BM_OpenChart)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedrawChart(benchmark::State& state) {
    window();
    for (auto _ : state) {
        trigger("act_redraw");
        if (window().chart()->curve().size() != kPoints)
            state.SkipWithError("the curve was not redrawn whole");
    }
}
BENCHMARK(BM_RedrawChart)->Unit(benchmark::kMillisecond)->Iterations(3);

// One zoom step with a million points on the chart: the replot and the paint it causes (enlarge and
// reduce in turn).
void BM_ZoomStep(benchmark::State& state) {
    trigger("act_openchart");
    trigger("act_chart_showall");
    bool enlarge = true;
    for (auto _ : state) {
        trigger(enlarge ? "act_chart_xzommout" : "act_chart_xzoomin");
        QCoreApplication::processEvents(); // the widget painted from the new plot
        enlarge = !enlarge;
    }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// The samples of the test read from the library, as a row change in the test grid does (a reader
// beside the window, which holds the library for writing).
void BM_ReadSamples(benchmark::State& state) {
    fenmark::TestLibrary library(longTest().file, jet::Database::Access::ReadOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(library.samples(longTest().sid).size());
}
BENCHMARK(BM_ReadSamples)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return fenmark::bench::runBenchmarks<QApplication>(argc, argv);
}
