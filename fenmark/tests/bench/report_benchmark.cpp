// A test report of a long test: its records read from the library (the report query), every page of the
// default template laid out, and pages drawn as the preview and the PDF writer draw them.

#include "bench_support.h"
#include "fenmark/report/report_layout.h"
#include "fenmark/report/report_painter.h"
#include "fenmark/report/template_file.h"
#include "jet/fenmark_template.h"
#include "suite/testing/temp_dir.h"

#include <QGuiApplication>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kSamples = 100000;

std::vector<fenmark::Sample> longTest() {
    return fenmark::bench::swingSamples(kSamples);
}

fenmark::TestRecord testRow() {
    fenmark::TestRecord t;
    t.sid = 1;
    t.csmc = "long test";
    t.tsms = "force/time";
    t.dw = "N";
    t.cssj = jet::DateTime::fromCivil(2026, 12, 13, 20, 0, 0);
    return t;
}

std::shared_ptr<const fenmark::ReportTemplate> defaultTemplate() {
    return std::make_shared<const fenmark::ReportTemplate>(
        fenmark::readTemplate(fenmark::defaultTemplateBytes()).report);
}

// The records of "Print out the test report" read from a library holding the test.
void BM_ReadReportRecords(benchmark::State& state) {
    suite::testing::TempDir dir;
    jet::createFenmarkTemplate(dir / "long.rmd");
    fenmark::TestLibrary library(dir / "long.rmd");
    fenmark::NewTestRow row;
    row.csmc = "long test";
    row.tsms = "force/time";
    const std::int32_t sid = library.addTest(row);
    library.addSamples(sid, longTest());
    for (auto _ : state) {
        const auto data = fenmark::ReportData::testReport(library, sid);
        if (data.count() != int(kSamples))
            state.SkipWithError("records lost");
    }
}
BENCHMARK(BM_ReadReportRecords)->Unit(benchmark::kMillisecond);

// All pages of the default template laid out (what the preview waits for).
void BM_PrepareReport(benchmark::State& state) {
    const auto report = defaultTemplate();
    const auto data = fenmark::ReportData::fromTest(testRow(), longTest());
    std::size_t pages = 0;
    for (auto _ : state) {
        const auto prepared = fenmark::prepareReport(report, data);
        pages = prepared->pages.size();
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PrepareReport)->Unit(benchmark::kMillisecond);

// One page drawn at screen resolution (turning a page in the preview).
void BM_RenderPage(benchmark::State& state) {
    const auto prepared =
        fenmark::prepareReport(defaultTemplate(), fenmark::ReportData::fromTest(testRow(), longTest()));
    int page = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fenmark::renderReportPage(*prepared, page, 96));
        page = page % 100 + 1;
    }
}
BENCHMARK(BM_RenderPage)->Unit(benchmark::kMillisecond);

// The whole report written as PDF ("Save as PDF" of the preview).
void BM_WritePdf(benchmark::State& state) {
    const auto prepared =
        fenmark::prepareReport(defaultTemplate(), fenmark::ReportData::fromTest(testRow(), longTest()));
    suite::testing::TempDir dir;
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString((dir / "long.pdf").string()));
        if (!fenmark::printReport(*prepared, writer))
            state.SkipWithError("the PDF writer refused");
    }
}
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return fenmark::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
