// Benchmark, run by hand: how often a series asks a TCP/IP balance (balancesim) when its request interval
// is set to 0.5 s and to 1 s, and how long the event loop is held at a time meanwhile.
//
//   BALANCESIM=build/sim/balancesim build/pondra/document/tests/request_rate_benchmark [SECONDS]
#include "pondra/series_document.h"
#include "pondra/testing/balance_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

using namespace pondra;

namespace {

struct Figures {
    std::size_t requests = 0;
    double medianPeriod = 0, meanPeriod = 0;
    qint64 longestStallMs = 0;
};

Figures measure(unsigned tenths, int seconds, const std::string& interfaceString) {
    CDeviceRegistry devices;
    CSettingsStore settings(QStringLiteral("PondraRequestRateBenchmark"));
    CVoskBCDoc document(devices, settings);
    document.OnNewDocument();
    document.SetDevice(devices.Add({"NV-ZE", "SI", interfaceString}));
    document.SetConnectionKind(kConnectionTcp);
    document.SetInterval(tenths);
    document.OnConnect();
    if (!document.IsConnected()) {
        std::fprintf(stderr, "cannot connect to %s\n", interfaceString.c_str());
        std::exit(1);
    }

    // A 10 ms watcher: the longest gap between its ticks is the longest the loop was held.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longest = 0;
    QTimer watcher;
    watcher.setTimerType(Qt::PreciseTimer);
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    watcher.start();
    document.OnAutomatic();
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(); });
    QCoreApplication::exec();
    document.OnDisconnect();

    const auto& records = document.Data().records;
    std::vector<double> periods;
    for (std::size_t i = 1; i < records.size(); ++i)
        periods.push_back(records[i].time - records[i - 1].time);
    Figures figures;
    figures.requests = records.size();
    figures.longestStallMs = longest;
    if (!periods.empty()) {
        std::vector<double> sorted = periods;
        std::sort(sorted.begin(), sorted.end());
        figures.medianPeriod = sorted[sorted.size() / 2];
        figures.meanPeriod =
            (records.back().time - records.front().time) / static_cast<double>(periods.size());
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true); // the series' closing writes stay out of the user's settings
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    pondra::testing::BalanceSim sim({"--ramp", "100:0.25"});
    if (!sim.Started()) {
        std::fprintf(stderr, "set BALANCESIM to the balancesim program\n");
        return 1;
    }
    std::printf("interval  readings in %d s  median period  mean period  longest stall\n", seconds);
    for (unsigned tenths : {5u, 10u}) {
        Figures f = measure(tenths, seconds, sim.InterfaceString());
        std::printf("%4.1f s    %8zu          %6.3f s       %6.3f s     %5lld ms\n", tenths / 10.0,
                    f.requests, f.medianPeriod, f.meanPeriod, static_cast<long long>(f.longestStallMs));
    }
    return 0;
}
