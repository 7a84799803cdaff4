/*
 * Records a test's samples against time or displacement and condenses a finished curve into the
 * summary stored with it. TestRun::start must come before record: it marks the clock and carries
 * the x axis on from the last sample, so x keeps rising when a run is restarted. record turns each
 * gauge reading into a Sample, converting it to pressure in pressure/time mode, and drops any
 * reading whose x does not pass the previous sample's. summarise takes a whole curve and returns
 * its extremes, its peak by magnitude, the widest x with its unit for force/displacement runs, the
 * chart unit and the curve text.
 */
#include "fenmark/test_run.h"

#include "fenmark/test_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fenmark {
namespace {

// A reading's value text with "." or "," as the point; 0 when it is no number.
double readingNumber(std::string_view text) {
    // Commas become points so a reading written as "12,5" parses as 12.5 with strtod.
    std::string t(text);
    std::replace(t.begin(), t.end(), ',', '.');
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // A reading strtod cannot take whole gives 0, not a partial number: "" leaves end at the
    // start, and "12.5N" leaves end on the "N".
    return end == t.c_str() || *end != '\0' ? 0 : v;
}

} // namespace

std::string graphicUnit(const RunSettings& run) {
    if (run.mode == PressureTime) {
        if (std::string unit = pressureUnit(run.modeUnit); !unit.empty())
            return unit;
    }
    // Every mode falls back to the run's unit in parentheses, "N" giving "(N)"; pressure/time does
    // too when pressureUnit returns an empty text.
    return "(" + run.unit + ")";
}

std::optional<CurveSummary> summarise(const std::vector<CurvePoint>& curve, const RunSettings& run,
                                      char decimalSeparator) {
    // An empty curve has no extremes, so the caller gets no summary at all.
    if (curve.empty())
        return std::nullopt;
    CurveSummary s;
    const auto [lo, hi] = std::minmax_element(
        curve.begin(), curve.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.y < b.y; });
    s.ymax = hi->y;
    s.ymin = lo->y;
    // fz is the extreme of greater magnitude, and a tie goes to ymin: ymax 40 and ymin -40 give fz
    // -40.
    s.fz = std::fabs(s.ymax) > std::fabs(s.ymin) ? s.ymax : s.ymin;
    if (run.mode == ForceDisplace) {
        const auto widest = std::max_element(
            curve.begin(), curve.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
        s.wy = curveNumber(widest->x, decimalSeparator);
        std::string unit = run.modeUnit;
        // Only the first "/s" is removed, so "mm/s" becomes "mm".
        if (const auto at = unit.find("/s"); at != std::string::npos)
            unit.erase(at, 2);
        s.wydw = unit;
    }
    s.tsdw = graphicUnit(run);
    s.chartdata = writeCurveText(curve, decimalSeparator);
    return s;
}

TestRun::TestRun(std::int32_t sid, RunSettings settings) : sid_(sid), settings_(std::move(settings)) {}

void TestRun::start(std::int64_t nowMs) {
    startMs_ = nowMs;
    // cstm is in seconds and the x axis in milliseconds: after a stop at x 12.5 s, the restart
    // counts on from 12500 ms.
    xOffset_ = samples_.empty() ? 0 : samples_.back().cstm * 1000;
    curx_ = 0;
    recording_ = true;
    started_ = true;
}

std::optional<Sample> TestRun::record(std::string_view sign, std::string_view value, std::int64_t nowMs) {
    if (!recording_)
        return std::nullopt;
    const double elapsed = double(nowMs - startMs_);
    // In force/displacement mode, elapsed milliseconds are scaled by modeValue: 2000 ms at 0.5
    // gives 1000, so x is 1.0 plus the offset.
    curx_ = (settings_.mode == ForceDisplace ? elapsed * settings_.modeValue : elapsed) + xOffset_;
    const double x = curx_ / 1000;
    // Equal or earlier x values are dropped, which keeps samples strictly increasing in x.
    if (!samples_.empty() && x <= samples_.back().cstm)
        return std::nullopt;

    double magnitude = readingNumber(value);
    if (settings_.mode == PressureTime && settings_.modeValue != 0) {
        // Stored as the curve text writes it, so the sample and the stored curve agree.
        const double pressure = tonewton(settings_.unit, magnitude / settings_.modeValue, settings_.gravity);
        // The pressure is rounded through the curve text's number form, so it equals what the
        // stored curve later reads back.
        magnitude = std::strtod(curveNumber(pressure, '.').c_str(), nullptr);
    }
    // Only a sign of exactly "-" negates the reading.
    const Sample s{x, sign == "-" ? -magnitude : magnitude};
    samples_.push_back(s);
    return s;
}

} // namespace fenmark
