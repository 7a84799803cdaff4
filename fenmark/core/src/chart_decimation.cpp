/*
 * Thins an x-sorted curve for drawing. pointsToDraw binary-searches the visible x window and keeps
 * one neighbour on each side so lines reach the edges. When there are more than four points per
 * column, it keeps only each column's lowest and highest point, in curve order. orderedByX checks
 * the sort that both searches need.
 */
#include "fenmark/chart_decimation.h"

#include <algorithm>

namespace fenmark {

bool orderedByX(std::span<const CurvePoint> curve) {
    return std::is_sorted(curve.begin(), curve.end(),
                          [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
}

std::vector<CurvePoint> pointsToDraw(std::span<const CurvePoint> curve, double from, double to, int columns) {
    const auto byX = [](const CurvePoint& p, double x) { return p.x < x; };
    const auto xBefore = [](double x, const CurvePoint& p) { return x < p.x; };
    auto first = std::lower_bound(curve.begin(), curve.end(), from, byX);
    auto last = std::upper_bound(first, curve.end(), to, xBefore);
    if (first != curve.begin())
        --first;
    if (last != curve.end())
        ++last;
    const std::size_t inRange = std::size_t(last - first);
    if (columns <= 0 || !(to > from) || inRange <= 4 * std::size_t(columns))
        return {first, last};

    std::vector<CurvePoint> drawn;
    drawn.reserve(2 * std::size_t(columns) + 2);
    auto it = first;
    if (it->x < from)
        drawn.push_back(*it++);
    const auto end = last != curve.end() || (last - 1)->x > to ? last - 1 : last;
    const double perColumn = double(columns) / (to - from);
    while (it != end) {
        // With 100 columns over 0..10, x 3.57 lands in column 35; x equal to `to` gives 100 and is
        // clamped into the last column.
        const int column = std::min(int((it->x - from) * perColumn), columns - 1);
        auto low = it, high = it;
        for (++it; it != end && std::min(int((it->x - from) * perColumn), columns - 1) == column; ++it) {
            if (it->y < low->y)
                low = it;
            if (it->y > high->y)
                high = it;
        }
        // Pushing the earlier of the pair first keeps the drawn line in x order.
        drawn.push_back(low < high ? *low : *high);
        if (low != high)
            drawn.push_back(low < high ? *high : *low);
    }
    if (end != last)
        drawn.push_back(*end);
    return drawn;
}

} // namespace fenmark
