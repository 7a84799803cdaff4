// What one exchange costs over the simulator socket: the command byte out and the status frame back,
// through libEasyUSB23xx.so against an in-process gauge simulator.

#include "easyusb23xx.h"
#include "gauge_server.h"
#include "suite/testing/temp_dir.h"

#include <array>
#include <cstdlib>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

class Simulator {
public:
    Simulator()
        : server_(gaugesim::Gauge(gaugesim::GaugeSettings{}, gaugesim::ForceProfile::tensile(400, 20)),
                  {.socketPath = (dir_ / "bench.sock").string()}),
          env_("EASYUSB23XX", "sim:" + (dir_ / "bench.sock").string()) {
        if (!server_.listen(nullptr))
            std::abort();
        thread_ = std::thread([this] { server_.run(); });
    }
    ~Simulator() {
        server_.stop();
        thread_.join();
    }

private:
    suite::testing::TempDir dir_;
    gaugesim::GaugeServer server_;
    suite::testing::ScopedEnv env_;
    std::thread thread_;
};

void readStatus(benchmark::State& state) {
    Simulator simulator;
    std::array<unsigned char, 256> frame{};
    const unsigned char command = 0x11;
    for (auto _ : state) {
        if (WriteData23xx(1, &command, 1, 2000) != 1 || ReadData23xx(2, frame.data(), 255, 2000) != 255)
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(readStatus);

void writeCommandOnly(benchmark::State& state) {
    Simulator simulator;
    const unsigned char command = 0x7E; // unknown to the gauge: not answered
    for (auto _ : state) {
        if (WriteData23xx(1, &command, 1, 2000) != 1)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(writeCommandOnly);

} // namespace

BENCHMARK_MAIN();
