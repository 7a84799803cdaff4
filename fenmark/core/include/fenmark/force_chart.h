#pragma once

#include "fenmark/curve_text.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fenmark {

// One axis of the chart as the plot keeps it: where it starts and how wide it is.
struct AxisRange {
    double min = 0;
    double span = 0;

    double max() const { return min + span; }
    bool operator==(const AxisRange&) const = default;
};

// What chartinit takes from the test row the grid stands on.
struct ChartTestInfo {
    std::string dw;              // gauge unit of the test
    std::optional<double> jmj;   // area as entered (pressure tests)
    std::optional<double> zljsd; // gravitational acceleration
    std::string sddw;            // speed unit (displacement tests)
    std::string jmjdw;           // area unit (pressure tests)
};

// The chart's set-up for a mode and a pair of limits.
struct ChartSetup {
    std::array<double, 5> limits{}; // +up, -up, zero, +down, -down
    AxisRange x, y;
    int yDecimals = 2;
    std::string xTitle;
    std::optional<std::string> yTitle; // only a pressure chart with a known area unit names its Y axis
};

inline constexpr double kInitialXSpan = 19;
inline constexpr int kMostChartDecimals = 6;

// The set-up of chartinit: decimals -1 keeps two label decimals; a pressure chart turns the limits into
// pressures with the unit, area and gravity of `test` (no test or no area: the limits stay as given).
// Stored numbers are clamped first: decimals to 0..kMostChartDecimals, limits to finite gauge ranges.
ChartSetup chartinit(int decimals, int mode, double downLimit, double upLimit, const ChartTestInfo* test);

// The zoom rules. X never starts below 0.
AxisRange clampXMin(AxisRange x);
// X fitted to the curve's points and then started at 0; an empty curve keeps the span.
AxisRange showAllX(const std::vector<CurvePoint>& curve, AxisRange current);
// Y from the first two limit lines (plus and minus the up limit).
AxisRange showAllY(const std::array<double, 5>& limits);
AxisRange xEnlarge(AxisRange x);
AxisRange xReduce(AxisRange x);
AxisRange yEnlarge(AxisRange y);
AxisRange yReduce(AxisRange y);
// While recording the X axis follows the newest point, keeping its span.
AxisRange trackX(AxisRange x, double newestX);

// The data cursor's position in percent of the X span for a sample's X, and back.
double cursorPercent(double x, AxisRange xAxis);
double cursorX(double percent, AxisRange xAxis);
// Index of the point nearest to x in a curve ordered by X; nullopt for an empty curve.
std::optional<std::size_t> nearestPoint(const std::vector<CurvePoint>& curve, double x);

// "Upturn": every Y turned to its negative. Works on a slice so long curves can report progress.
void upturn(std::span<CurvePoint> points);

} // namespace fenmark
