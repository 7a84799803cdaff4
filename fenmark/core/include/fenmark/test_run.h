#pragma once

#include "fenmark/curve_text.h"
#include "fenmark/sample.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenmark {

// What a test is recorded with, fixed when "New" is confirmed.
struct RunSettings {
    int mode = 0;         // TestMode
    double modeValue = 0; // speed (mode 1) or area (mode 2) as entered
    std::string modeUnit; // "mm/s", "cm2", ...
    std::string unit;     // the gauge's unit text
    double gravity = 0;   // the gauge's gravitational acceleration
};

// The graphic unit stored with a test (tsdw): "(unit)" for force charts, the pressure unit of the area
// unit for pressure charts.
std::string graphicUnit(const RunSettings& run);

// The summary "Save" writes into the test's row, built from the curve as the chart shows it.
struct CurveSummary {
    double ymax = 0, ymin = 0, fz = 0;
    std::optional<std::string> wy, wydw; // displacement tests only
    std::string tsdw;
    std::string chartdata; // the stored curve text
};

// Nothing for a curve without points: such a test stores no summary.
std::optional<CurveSummary> summarise(const std::vector<CurvePoint>& curve, const RunSettings& run,
                                      char decimalSeparator);

// One pending test: its samples, recorded while it runs. X is the time since "Run" (times the speed in
// displacement tests); a recording continued after "Stop" goes on from the last X, so no X repeats.
class TestRun {
public:
    TestRun(std::int32_t sid, RunSettings settings);

    std::int32_t sid() const { return sid_; }
    const RunSettings& settings() const { return settings_; }
    bool recording() const { return recording_; }
    // A recording was started: the test can be saved.
    bool started() const { return started_; }

    void start(std::int64_t nowMs);
    void stop() { recording_ = false; }

    // The sample of one accepted frame: sign ("-" or empty) and value text of the reading. Nothing when
    // not recording, or when the frame falls in the same millisecond as the previous sample (the key of
    // tcssj holds one sample per X).
    std::optional<Sample> record(std::string_view sign, std::string_view value, std::int64_t nowMs);

    // X of the last sample before division by 1000.
    double curx() const { return curx_; }
    const std::vector<Sample>& samples() const { return samples_; }

private:
    std::int32_t sid_;
    RunSettings settings_;
    std::vector<Sample> samples_;
    std::int64_t startMs_ = 0;
    double xOffset_ = 0;
    double curx_ = 0;
    bool recording_ = false;
    bool started_ = false;
};

} // namespace fenmark
