/*
 * Checks pointsToDraw, which picks the curve points to draw for an x range over a number of pixel
 * columns. Short ranges come back unchanged with one point beyond each edge. Long ranges are
 * thinned to at most a low and a high point per column, in x order, keeping narrow spikes. The
 * test curves put x equal to the point's index, so a drawn point's x finds the point it came from.
 */
#include "fenmark/chart_decimation.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace fenmark;

namespace {

// x = 0, 1, 2, ... with y from `y`.
std::vector<CurvePoint> evenCurve(std::size_t n, double (*y)(std::size_t)) {
    std::vector<CurvePoint> curve(n);
    for (std::size_t i = 0; i < n; ++i)
        curve[i] = {double(i), y(i)};
    return curve;
}

std::vector<double> xsOf(const std::vector<CurvePoint>& points) {
    std::vector<double> xs;
    for (const CurvePoint& p : points)
        xs.push_back(p.x);
    return xs;
}

} // namespace

TEST(ChartDecimation, ShortRangesAreDrawnAsTheyAreWithOneNeighbourOutsideEachEnd) {
    const auto curve = evenCurve(10, [](std::size_t i) { return double(i % 3); });
    // from and to are x bounds; a range wholly beyond one end of the curve returns just that end
    // point.
    struct Case {
        const char* what;
        double from, to;
        int columns;
        std::vector<double> xs;
    } cases[] = {
        {"whole curve", 0, 9, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"inside: one point beyond each edge", 2.5, 5.5, 100, {2, 3, 4, 5, 6}},
        {"edges on points", 3, 5, 100, {2, 3, 4, 5, 6}},
        {"no point inside: the line across the view", 4.2, 4.8, 100, {4, 5}},
        {"right of the curve", 20, 30, 100, {9}},
        {"left of the curve", -10, -5, 100, {0}},
        {"four points a column are not thinned", 0, 9, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"no columns: nothing thinned", 0, 9, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xsOf(pointsToDraw(curve, c.from, c.to, c.columns)), c.xs) << c.what;
    EXPECT_TRUE(pointsToDraw({}, 0, 10, 100).empty());
}

TEST(ChartDecimation, LongRangesKeepEachColumnsLowestAndHighestPointInOrder) {
    // A slow swing with one narrow spike up and one down, 100000 points on 200 columns.
    auto curve = evenCurve(100000, [](std::size_t i) { return 100 * std::sin(double(i) / 5000); });
    // The spikes lie inside the whole and zoomed ranges, and the right part holds only the down
    // spike.
    curve[31415].y = 900;
    curve[71828].y = -900;
    struct Case {
        const char* what;
        double from, to;
    } cases[] = {{"whole curve", 0, 99999}, {"zoomed in", 30000.5, 80000.5}, {"right part", 60000, 2e6}};
    for (const Case& c : cases) {
        const auto drawn = pointsToDraw(curve, c.from, c.to, 200);
        // At most two points per column plus the two outside neighbours: 2 × 200 + 2 = 402.
        EXPECT_LE(drawn.size(), 2u * 200 + 2) << c.what;
        EXPECT_TRUE(orderedByX(drawn)) << c.what;
        // Since x equals the index, curve[x] must be the same point, proving nothing was
        // interpolated.
        EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(),
                                [&](const CurvePoint& p) { return curve[std::size_t(p.x)] == p; }))
            << c.what << ": only points of the curve";
        const auto has = [&](std::size_t i) {
            return std::find(drawn.begin(), drawn.end(), curve[i]) != drawn.end();
        };
        EXPECT_EQ(has(31415), c.from <= 31415 && 31415 <= c.to) << c.what << ": the spike up";
        EXPECT_EQ(has(71828), c.from <= 71828 && 71828 <= c.to) << c.what << ": the spike down";
        // The neighbours outside the range stay, so the line reaches the plot's edges.
        const auto firstInside = std::size_t(std::ceil(c.from));
        // The first point inside is at ceil(from), and its left neighbour is drawn first: from
        // 30000.5 gives 30001, so point 30000 comes first.
        EXPECT_EQ(drawn.front(), curve[firstInside > 0 ? firstInside - 1 : 0]) << c.what;
        // A range ending past the curve, as 2e6 does, ends on the curve's last point instead.
        const CurvePoint last = c.to < 99999 ? curve[std::size_t(c.to) + 1] : curve.back();
        EXPECT_EQ(drawn.back(), last) << c.what;
    }
}
