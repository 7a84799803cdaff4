#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pondra {

// The state of the series chart and the rules that move it: following the newest point, growing the
// value range, scrolling, tick steps and the geometry of what is drawn. The chart windows only paint it.

// A record's value in the series unit, as the chart plots it.
double PlotValue(int seriesUnit, int recordUnit, double value);

// The value axis title: the "value" text, then " / " and the unit text when the series has a unit.
std::string ValueAxisTitle(const std::string& valueText, int seriesUnit);

struct ChartCurve {
    std::uint32_t colour = 0x000000; // 0xRRGGBB
    int penStyle = 1;                // 1 solid, 2 dash, 3 dot
    int penWidth = 1;
    bool drawn = true;
    bool markers = true;
    std::map<double, double> points; // time -> value
};

struct PlotState {
    double viewStart = 0;
    double viewWidth = 20;
    double timeMinimum = 0;
    double timeMaximum = 100;
    double valueMinimum = -0.5;
    double valueMaximum = 0.5;
    bool automaticRange = true;
    std::uint32_t background = 0xFFFFE0;
    bool grid = true;
    bool rangeNotification = false;
    std::map<int, ChartCurve> curves{{0, ChartCurve{}}};

    double ViewEnd() const { return viewStart + viewWidth; }
};

// The view's first display: a 20 s view inside a time range of at least 22 s (or to the view's end) and
// the value range -0.5 to 0.5.
void PrepareFirstDisplay(PlotState& state);

// What adding a point changed.
struct PointChange {
    bool stored = false;
    bool horizontal = false; // view start or time range: scroll bar and time axis need updating
    bool vertical = false;   // value range: value axis needs updating
};

// Adds a point to a curve. With `follow`, a point beyond 90 % of the view moves the view along while the
// curve's last point is in sight; without it (loading a whole series) only the time range grows.
PointChange AddPoint(PlotState& state, int curve, double time, double value, bool follow = true);

struct ScrollBarSettings {
    int minimum = 0;
    int maximum = 1000;
    int page = 1000;
    int position = 0;
    bool enabled = false; // disabled, never hidden, when the whole range is in view
};
ScrollBarSettings ScrollBarFor(const PlotState& state);

enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, Drag };
// Moves the view as the scroll bar asks (`position` 0..1000 for a drag) and keeps it inside the range.
void Scroll(PlotState& state, ScrollAction action, int position = 0);

// Axis tick step for `pixels` of window and one tick per `pixelsPerTick`: 1, 0.5 or 0.1 times a power of
// ten; 0 when there is no room or no range.
double TickStep(double minimum, double maximum, int pixels, int pixelsPerTick);
inline constexpr int kTimePixelsPerTick = 30;
inline constexpr int kValuePixelsPerTick = 25;

// Plot mapping from time and value to pixels of a plot of that size.
double PlotX(const PlotState& state, double time, int width);
double PlotY(const PlotState& state, double value, int height);

// Grid lines: values at multiples of `step` inside the value range (none for a step of 0.0001 or less),
// times at multiples of `step` after the view start up to its end.
std::vector<double> HorizontalGridValues(double minimum, double maximum, double step);
std::vector<double> VerticalGridTimes(double viewStart, double viewEnd, double step);

// The points a curve draws: from the last one before the view start (or the first) to the first one after
// the view end.
std::vector<std::pair<double, double>> VisiblePoints(const ChartCurve& curve, double viewStart,
                                                     double viewEnd);

// Axes. Nothing is drawn on an axis whose range is narrower than this.
inline constexpr double kNarrowestAxisRange = 0.001;
std::vector<double> TimeAxisTicks(double minimum, double maximum, double step);
std::vector<double> ValueAxisTicks(double minimum, double maximum, double step);
// "hh:mm:ss" of a tick at a whole second; empty for other ticks.
std::string TimeTickLabel(double time);
std::string ValueTickLabel(double value);
// The value axis leaves 9 pixels at top and bottom and lines up with the plot below its border.
int ValueTickY(double value, double minimum, double maximum, int height);

} // namespace pondra
