#pragma once

// What the Fenmark benchmarks share: the samples of a long test and a main() that runs them with Qt on
// the offscreen platform (unless QT_QPA_PLATFORM names another).

#include "fenmark/sample.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace fenmark::bench {

// `count` samples 10 ms apart on a slow swing of ±250.
inline std::vector<Sample> swingSamples(std::size_t count) {
    std::vector<Sample> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = {double(i + 1) / 100, std::sin(double(i) / 500) * 250};
    return samples;
}

// Application is QApplication for benchmarks that make widgets, QGuiApplication for those that only paint.
template <class Application>
int runBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace fenmark::bench
