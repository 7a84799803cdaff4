// Speed of the series chart with 100 000 readings: one repaint of the whole chart (plot and both axes)
// and one added reading (stored, ranges followed, chart repainted), each the median of many runs. Two layouts
// of the readings: one every 0.1 s (the view shows 200 of them) and all of them inside the 20 s view (every
// one drawn). Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "pondra/device_registry.h"
#include "pondra/real_time_chart.h"
#include "pondra/series_document.h"
#include "pondra/settings_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>

namespace {

using Clock = std::chrono::steady_clock;

double medianMicroseconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void measure(const char* name, double spacing, bool scrollToEnd) {
    constexpr int kPoints = 100000;
    pondra::CDeviceRegistry devices;
    pondra::CSettingsStore settings("PondraChartBenchmark");
    pondra::CVoskBCDoc document(devices, settings);
    document.Data().seriesUnit = 1;
    for (int i = 0; i < kPoints; ++i)
        document.Data().records.push_back({i * spacing, 10 + 5 * ((i * 7919) % 1000) / 1000.0, 1, 2});

    pondra::CRealTime chart(document);
    chart.resize(1000, 600);
    chart.show();
    auto loadStart = Clock::now();
    chart.OnInitialUpdate();
    double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    if (scrollToEnd) // the newest readings, as a running series shows them
        chart.OnScroll(pondra::ScrollAction::Drag, 1000);
    QApplication::processEvents();

    // The three windows repaint at once, each through its off-screen buffer.
    auto repaintChart = [&] {
        chart.Plot().repaint();
        chart.ValueAxis().repaint();
        chart.TimeAxis().repaint();
    };
    double repaint = medianMicroseconds(31, repaintChart);
    // The drawing alone, into an image of the plot's size.
    QImage image(chart.Plot().PlotArea().size(), QImage::Format_RGB32);
    double drawing = medianMicroseconds(31, [&] {
        QPainter painter(&image);
        pondra::PaintPlot(painter, image.size(), chart.State(), chart.TimeAxis().Step(),
                          chart.ValueAxis().Step());
    });
    double time = chart.State().curves.at(0).points.rbegin()->first;
    double added = medianMicroseconds(101, [&] {
        time += spacing;
        chart.AddPoint(0, time, 12.5);
        repaintChart();
    });
    std::printf(
        "%-22s load %6.1f ms  repaint %8.1f us (plot drawing %8.1f us)  added point %8.1f us  "
        "(%zu points in view)\n",
        name, loadMs, repaint, drawing, added,
        pondra::VisiblePoints(chart.State().curves.at(0), chart.State().viewStart, chart.State().ViewEnd())
            .size());
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // The documents write their settings when they close: keep them out of the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QDir::tempPath() + "/pondra-chart-benchmark");
    measure("one every 0.1 s", 0.1, true);
    measure("all inside the view", 0.0002, false);
    return 0;
}
