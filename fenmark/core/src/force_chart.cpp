#include "fenmark/force_chart.h"

#include "fenmark/test_modes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fenmark {

namespace {

// Numbers come from the library's rows and may be damaged: a limit that is no number counts as 0, and
// none is larger than any gauge can measure.
constexpr double kLargestLimit = 1e9;

double saneLimit(double value) {
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, -kLargestLimit, kLargestLimit);
}

} // namespace

ChartSetup chartinit(int decimals, int mode, double downLimit, double upLimit, const ChartTestInfo* test) {
    if (mode == PressureTime && test && test->jmj && *test->jmj != 0) {
        const double g = test->zljsd.value_or(0);
        upLimit = tonewton(test->dw, upLimit, g) / *test->jmj;
        downLimit = tonewton(test->dw, downLimit, g) / *test->jmj;
    }
    upLimit = saneLimit(upLimit);
    downLimit = saneLimit(downLimit);
    ChartSetup s;
    // The label precision the plot builds its tick texts with: a stored count of millions never returns.
    s.yDecimals = decimals == -1 ? 2 : std::clamp(decimals, 0, kMostChartDecimals);
    const double up = std::fabs(upLimit), down = std::fabs(downLimit);
    s.limits = {up, -up, 0, down, -down};
    const double r = std::max(up, down);
    s.x = {0, kInitialXSpan};
    s.y = {-1.2 * r, 2.4 * r};
    s.xTitle = "Time(s)";
    if (mode == ForceDisplace && test) {
        std::string unit = test->sddw;
        if (const auto at = unit.find("/s"); at != std::string::npos)
            unit.erase(at, 2);
        s.xTitle = "Unit:" + unit;
    }
    if (mode == PressureTime) {
        s.yDecimals = 4;
        if (test) {
            if (std::string title = pressureUnit(test->jmjdw); !title.empty())
                s.yTitle = std::move(title);
        }
    }
    return s;
}

AxisRange clampXMin(AxisRange x) {
    if (x.min < 0)
        x.min = 0;
    return x;
}

AxisRange showAllX(const std::vector<CurvePoint>& curve, AxisRange current) {
    if (curve.empty())
        return clampXMin({0, current.span});
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const CurvePoint& p : curve) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    // Fitted to the points, then started at 0 with the far end kept, so the whole curve stays in view.
    return lo < 0 ? AxisRange{0, hi - lo} : AxisRange{0, hi};
}

AxisRange showAllY(const std::array<double, 5>& limits) {
    return {-1.2 * std::fabs(limits[0]), 2.4 * std::fabs(limits[1])};
}

AxisRange xEnlarge(AxisRange x) {
    return clampXMin({x.min, x.span * 0.8});
}

AxisRange xReduce(AxisRange x) {
    return clampXMin({x.min, x.span * 1.2});
}

AxisRange yEnlarge(AxisRange y) {
    return {y.min + 0.2 * std::fabs(y.min), y.span * 0.8};
}

AxisRange yReduce(AxisRange y) {
    const double centre = y.min + y.span / 2;
    const double span = y.span * 1.2;
    return {centre - span / 2, span};
}

AxisRange trackX(AxisRange x, double newestX) {
    if (newestX > x.max())
        x.min = newestX - x.span;
    return clampXMin(x);
}

double cursorPercent(double x, AxisRange xAxis) {
    return xAxis.span == 0 ? 0 : (x - xAxis.min) / xAxis.span * 100;
}

double cursorX(double percent, AxisRange xAxis) {
    return xAxis.min + percent / 100 * xAxis.span;
}

std::optional<std::size_t> nearestPoint(const std::vector<CurvePoint>& curve, double x) {
    if (curve.empty())
        return std::nullopt;
    const auto after = std::lower_bound(curve.begin(), curve.end(), x,
                                        [](const CurvePoint& p, double value) { return p.x < value; });
    if (after == curve.begin())
        return 0;
    if (after == curve.end())
        return curve.size() - 1;
    const auto before = std::prev(after);
    const auto nearer = (x - before->x) <= (after->x - x) ? before : after;
    return std::size_t(nearer - curve.begin());
}

void upturn(std::span<CurvePoint> points) {
    for (CurvePoint& p : points)
        p.y = p.y == 0 ? 0 : -p.y; // a zero stays "0", not "-0", in the stored curve
}

} // namespace fenmark
