/*
 * Pure helpers for a time/value chart: unit scaling of plotted values, view-window bookkeeping in
 * PlotState as points arrive or the user scrolls, mapping to pixels, and tick and grid placement
 * with labels. PlotState holds the whole time range timeMinimum..timeMaximum, the visible window
 * from viewStart over viewWidth, and the value range. AddPoint and Scroll both end by pulling
 * viewStart back to at least timeMinimum.
 */
#include "pondra/chart_rules.h"

#include "pondra/reply_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pondra {

double PlotValue(int seriesUnit, int recordUnit, double value) {
    // Rows: series unit kg, HA, lb; columns: record unit kg, HA, lb. Every other pair plots as it is.
    static constexpr double kFactor[3][3] = {{1, 0.1, 10}, {10, 1, 10}, {0.1, 0.1, 1}};
    bool known =
        seriesUnit >= kUnitKg && seriesUnit <= kUnitLb && recordUnit >= kUnitKg && recordUnit <= kUnitLb;
    // Units outside kUnitKg..kUnitLb, on either side, return the value unchanged.
    return known ? value * kFactor[seriesUnit - 1][recordUnit - 1] : value;
}

std::string ValueAxisTitle(const std::string& valueText, int seriesUnit) {
    std::string_view unit = UnitText(seriesUnit);
    // Without unit text, only the value text is returned; otherwise it reads "value / unit".
    return unit.empty() ? valueText : valueText + " / " + std::string(unit);
}

// Example: timeMinimum 5, viewStart 0, timeMaximum 10. timeMaximum becomes 22, viewStart becomes
// 5, and timeMaximum then becomes max(22, 25) = 25.
void PrepareFirstDisplay(PlotState& state) {
    state.viewWidth = 20;
    if (state.timeMaximum < 20)
        state.timeMaximum = 22;
    state.viewStart = std::max(state.viewStart, state.timeMinimum);
    state.timeMaximum = std::max(state.timeMaximum, state.viewStart + 20);
    state.valueMinimum = -0.5;
    state.valueMaximum = 0.5;
}

PointChange AddPoint(PlotState& state, int curveNumber, double time, double value, bool follow) {
    PointChange change;
    auto found = state.curves.find(curveNumber);
    // An unknown curve number returns an empty change and stores nothing.
    if (found == state.curves.end())
        return change;
    ChartCurve& curve = found->second;

    bool lastInView = false;
    if (!curve.points.empty()) {
        double last = curve.points.rbegin()->first;
        lastInView = state.viewStart <= last && last <= state.ViewEnd();
    }
    // Follows only when the curve's previous last point was in view, so a user who scrolled away
    // is not pulled back. Example: viewStart 0, width 20, time 19 > 18 moves viewStart to 1.
    if (follow && lastInView && time > state.viewStart + 0.9 * state.viewWidth) {
        state.viewStart = time - 0.9 * state.viewWidth;
        change.horizontal = true;
    } else if (time > state.timeMaximum && time > state.viewWidth) {
        state.timeMaximum = time + 0.1 * state.viewWidth;
        change.horizontal = true;
    } else if (time < state.timeMinimum) {
        state.timeMinimum = time;
        change.horizontal = true;
    }

    if (state.automaticRange) {
        if (value > state.valueMaximum) {
            // Adds 5% headroom. Example: minimum -0.5 and value 2 give a maximum of 2 + 0.05 × 2.5
            // = 2.125.
            state.valueMaximum = value + 0.05 * (value - state.valueMinimum);
            change.vertical = true;
        }
        if (value < state.valueMinimum) {
            state.valueMinimum = value - 0.05 * (state.valueMaximum - value);
            change.vertical = true;
        }
    }

    // A point at an existing time replaces that time's value.
    curve.points[time] = value;
    change.stored = true;

    if (change.horizontal) {
        state.viewStart = std::max(state.viewStart, state.timeMinimum);
        state.timeMaximum = std::max(state.timeMaximum, state.ViewEnd());
    }
    return change;
}

ScrollBarSettings ScrollBarFor(const PlotState& state) {
    ScrollBarSettings bar;
    double range = state.timeMaximum - state.timeMinimum;
    if (range <= 0)
        return bar;
    // Maps onto a 0..1000 scale. Example: range 100, width 20 and start 30 above timeMinimum give
    // a page of 200 and a position of 300.
    bar.page = static_cast<int>(state.viewWidth / range * 1000);
    bar.position = static_cast<int>((state.viewStart - state.timeMinimum) / range * 1000);
    bar.enabled = bar.page < bar.maximum - bar.minimum;
    return bar;
}

void Scroll(PlotState& state, ScrollAction action, int position) {
    switch (action) {
    case ScrollAction::LineLeft:
        // Line steps are 1% of the view width and page steps 50%; a line step left happens only
        // while viewStart is at least 1.
        if (state.viewStart >= 1)
            state.viewStart -= 0.01 * state.viewWidth;
        break;
    case ScrollAction::LineRight:
        state.viewStart += 0.01 * state.viewWidth;
        break;
    case ScrollAction::PageLeft:
        state.viewStart = std::max(0.0, state.viewStart - 0.5 * state.viewWidth);
        break;
    case ScrollAction::PageRight:
        state.viewStart += 0.5 * state.viewWidth;
        break;
    case ScrollAction::Drag:
        // position is on the same 0..1000 scale as ScrollBarFor.
        state.viewStart = state.timeMinimum + position * 0.001 * (state.timeMaximum - state.timeMinimum);
        break;
    }
    // When the time range is narrower than the view, the second clamp wins and viewStart equals
    // timeMinimum.
    state.viewStart = std::min(state.viewStart, state.timeMaximum - state.viewWidth);
    state.viewStart = std::max(state.viewStart, state.timeMinimum);
}

// Aims at one tick per pixelsPerTick pixels, rounded to 1, 0.5 or 0.1 times a power of ten.
// Example: 0..100 over 400 pixels at 50 per tick is 8 ticks, mantissa 12.5 = 0.125 × 10², rounded
// to 0.1, so the step is 10.
double TickStep(double minimum, double maximum, int pixels, int pixelsPerTick) {
    int ticks = pixelsPerTick > 0 ? pixels / pixelsPerTick : 0;
    if (ticks <= 0)
        return 0;
    double mantissa = (maximum - minimum) / ticks;
    // An endless or undefined range has no step: the loops below would never end on infinity.
    if (!std::isfinite(mantissa) || mantissa <= 0.0001)
        return 0;
    int exponent = 0;
    if (mantissa > 1) {
        while (mantissa > 1) {
            mantissa /= 10;
            ++exponent;
        }
    } else {
        while (mantissa < 1) {
            mantissa *= 10;
            --exponent;
        }
        // The loop leaves the mantissa in [1, 10); this brings it into the same (0.1, 1] band as
        // the other branch.
        mantissa /= 10;
        ++exponent;
    }
    double rounded = mantissa > 0.75 ? 1.0 : mantissa >= 0.25 ? 0.5 : 0.1;
    // Built from integers so that 0.5 x 10^-2 comes out as the nearest double to 0.005.
    return exponent >= 0 ? rounded * std::pow(10.0, exponent) : rounded / std::pow(10.0, -exponent);
}

double PlotX(const PlotState& state, double time, int width) {
    // viewStart maps to 0 and the view end to width.
    return width * (time - state.viewStart) / state.viewWidth;
}

double PlotY(const PlotState& state, double value, int height) {
    // valueMaximum maps to 0 and valueMinimum to height, because pixel y grows downward.
    return height - height * (value - state.valueMinimum) / (state.valueMaximum - state.valueMinimum);
}

std::vector<double> HorizontalGridValues(double minimum, double maximum, double step) {
    std::vector<double> values;
    if (step <= 0.0001)
        return values;
    // The lines run outwards from 0; only those inside the range can be seen.
    for (auto k = static_cast<long long>(std::floor(minimum / step)); k * step < maximum; ++k) {
        if (k * step > minimum)
            values.push_back(k * step);
    }
    return values;
}

std::vector<double> VerticalGridTimes(double viewStart, double viewEnd, double step) {
    std::vector<double> times;
    if (step <= 0)
        return times;
    // Keeps multiples strictly after viewStart, up to and including viewEnd.
    for (auto k = static_cast<long long>(std::floor(viewStart / step)) + 1; k * step <= viewEnd; ++k) {
        if (k * step > viewStart)
            times.push_back(k * step);
    }
    return times;
}

std::vector<std::pair<double, double>> VisiblePoints(const ChartCurve& curve, double viewStart,
                                                     double viewEnd) {
    std::vector<std::pair<double, double>> points;
    if (curve.points.empty())
        return points;
    // One point before and one after the window are included, so the lines run to the edges.
    auto from = curve.points.lower_bound(viewStart);
    if (from != curve.points.begin())
        --from;
    auto to = curve.points.upper_bound(viewEnd);
    if (to != curve.points.end())
        ++to;
    points.assign(from, to);
    return points;
}

std::vector<double> TimeAxisTicks(double minimum, double maximum, double step) {
    std::vector<double> ticks;
    if (step <= 0 || maximum - minimum < kNarrowestAxisRange)
        return ticks;
    // Example: minimum 0, maximum 60 and step 10 give ticks 10 to 50; the multiple at minimum and
    // the one at maximum are both left out.
    auto first = static_cast<long long>(std::trunc(minimum / step)) + 1;
    for (long long k = first; k * step < maximum; ++k)
        ticks.push_back(k * step);
    return ticks;
}

std::vector<double> ValueAxisTicks(double minimum, double maximum, double step) {
    std::vector<double> ticks;
    if (step <= 0 || maximum - minimum < kNarrowestAxisRange)
        return ticks;
    // Unlike the time axis, the value axis starts at trunc(minimum / step) itself, so 0..1 with
    // step 0.5 gives 0 and 0.5.
    for (auto k = static_cast<long long>(std::trunc(minimum / step)); k * step < maximum; ++k)
        ticks.push_back(k * step);
    return ticks;
}

std::string TimeTickLabel(double time) {
    if (std::fabs(time) < 1e-9)
        time = 0;
    double whole = std::round(time);
    // Only whole seconds are labelled; 3725 becomes "01:02:05".
    if (std::fabs(time - whole) > 1e-6)
        return {};
    auto seconds = static_cast<long long>(whole);
    char text[32];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string ValueTickLabel(double value) {
    if (std::fabs(value) < 1e-9)
        value = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int ValueTickY(double value, double minimum, double maximum, int height) {
    // 18 pixels are kept below the value range, and every y is shifted down by 1.
    int usable = height - 18;
    return static_cast<int>(usable - usable * (value - minimum) / (maximum - minimum)) + 1;
}

} // namespace pondra
