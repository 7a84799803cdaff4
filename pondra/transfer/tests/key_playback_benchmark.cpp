// Speed of the keystroke player: parsing and event generation alone, and typing into a real X client
// window through XTest. Run with a display (Xvfb) for the second.
#include "key_string_player.h"
#include "suite/testing/x_key_recorder.h"
#include "system_hook.h"
#include "us_keyboard_layout.h"
#include "x11_key_player.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// 500 characters of what transfers type: values, units, separators, capitals.
std::string keyString500() {
    const std::string piece = "Net 12.345 kg, Tare 0.500 g; ";
    std::string keys;
    while (keys.size() < 500)
        keys += piece;
    keys.resize(500);
    return keys;
}

void ParseAndGenerate(benchmark::State& state) {
    pondra::CUsKeyboardLayout layout;
    pondra::testing::SystemHook hook;
    pondra::CKeyStringPlayer player(layout, hook);
    const std::string keys = keyString500();
    for (auto _ : state) {
        if (player.Play(keys) != pondra::CKeyStringPlayer::Started)
            throw std::runtime_error("key string did not parse");
        benchmark::DoNotOptimize(hook.Run());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
    state.SetLabel("items = characters");
}
BENCHMARK(ParseAndGenerate);

// From Play until the last release has arrived in the recording window.
void TypeIntoXWindow(benchmark::State& state) {
    auto keys = pondra::CX11KeyPlayer::Open();
    if (!keys) {
        state.SkipWithError("no X display");
        return;
    }
    suite::testing::XKeyRecorder recorder;
    const std::string text = keyString500();
    for (auto _ : state) {
        recorder.takeFocus();
        recorder.clear();
        keys->Player().Play(text);
        while (keys->Player().IsBusy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!recorder.sync() || recorder.text() != text) {
            state.SkipWithError("typed text did not arrive");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel("items = characters");
}
BENCHMARK(TypeIntoXWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
