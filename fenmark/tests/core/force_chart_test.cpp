/*
 * Checks the chart arithmetic without drawing. chartinit turns a decimals count, a chart mode, the
 * two limits and an optional test description into limit line values, both axis ranges, the Y
 * decimals and the axis titles. The zoom, show-all, tracking and cursor functions take and return
 * AxisRange values made of a minimum and a span. Each case feeds one range in and compares the
 * range that comes out. nearestPoint snaps an x to a curve index, and upturn negates the Y of
 * curve points in place.
 */
#include "fenmark/force_chart.h"
#include "fenmark/test_modes.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace fenmark;

namespace {

// Both parts of a range are compared within 1e-9 and labelled with the case name.
void expectRange(AxisRange got, AxisRange want, const std::string& what) {
    EXPECT_NEAR(got.min, want.min, 1e-9) << what;
    EXPECT_NEAR(got.span, want.span, 1e-9) << what;
}

std::vector<CurvePoint> curveOf(std::initializer_list<std::pair<double, double>> points) {
    std::vector<CurvePoint> curve;
    for (const auto& [x, y] : points)
        curve.push_back({x, y});
    return curve;
}

} // namespace

TEST(ForceChart, ChartinitLimitLinesAndAxes) {
    // A kgf gauge with area 2 in mm2 and factor 9.8. Limit 20 becomes 20*9.8/2 = 98 and limit 10
    // becomes 49, so Y reaches 1.2*98 = 117.6 on each side.
    const ChartTestInfo kgfPressure{"kgf", 2, 9.8, "", "mm2"};
    struct Case {
        const char* what;
        int decimals, mode;
        double down, up;
        const ChartTestInfo* test;
        // The expected lines are in the order up, minus up, zero, down, minus down. They use
        // sizes, so -10/-30 gives the same lines as 10/30.
        std::array<double, 5> limits;
        // Y spans 1.2 times the larger limit on each side: 30 gives minimum -36 and span 72.
        AxisRange y;
        // The cases expect 0 for -7, 6 for 67108866, and 4 for both pressure cases.
        int yDecimals;
    } cases[] = {
        {"limits 30/10", 0, ForceTime, 10, 30, nullptr, {30, -30, 0, 10, -10}, {-36, 72}, 0},
        {"down above up", 1, ForceTime, 20, 5, nullptr, {5, -5, 0, 20, -20}, {-24, 48}, 1},
        {"both zero", -1, ForceTime, 0, 0, nullptr, {0, 0, 0, 0, 0}, {0, 0}, 2},
        {"negative limits count by size",
         3,
         ForceTime,
         -10,
         -30,
         nullptr,
         {30, -30, 0, 10, -10},
         {-36, 72},
         3},
        {"kgf pressure on 2 mm2",
         0,
         PressureTime,
         10,
         20,
         &kgfPressure,
         {98, -98, 0, 49, -49},
         {-117.6, 235.2},
         4},
        // Damaged stored numbers: a decimals count of millions (one byte in a row), limits that are no
        // number or beyond any gauge.
        {"decimals 67108866", 67108866, ForceTime, 10, 30, nullptr, {30, -30, 0, 10, -10}, {-36, 72}, 6},
        {"negative decimals", -7, ForceTime, 10, 30, nullptr, {30, -30, 0, 10, -10}, {-36, 72}, 0},
        {"limits inf and nan",
         2,
         ForceTime,
         std::numeric_limits<double>::quiet_NaN(),
         std::numeric_limits<double>::infinity(),
         nullptr,
         {0, 0, 0, 0, 0},
         {0, 0},
         2},
        {"limit 1e300", 2, ForceTime, 0, 1e300, nullptr, {1e9, -1e9, 0, 0, 0}, {-1.2e9, 2.4e9}, 2},
        {"pressure without a test row",
         2,
         PressureTime,
         10,
         20,
         nullptr,
         {20, -20, 0, 10, -10},
         {-24, 48},
         4},
    };
    // Damaged limits: NaN and infinity leave every line at 0, and 1e300 is held at 1e9, giving Y
    // from -1.2e9.
    for (const Case& c : cases) {
        const ChartSetup s = chartinit(c.decimals, c.mode, c.down, c.up, c.test);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(s.limits[i], c.limits[i], 1e-9) << c.what << " limit " << i + 1;
        // X starts at 0 with span 19 whatever the mode or limits.
        expectRange(s.x, {0, 19}, c.what);
        expectRange(s.y, c.y, c.what);
        EXPECT_EQ(s.yDecimals, c.yDecimals) << c.what;
    }
}

TEST(ForceChart, ChartinitAxisTitles) {
    const ChartTestInfo displace{"N", {}, {}, "mm/s", ""};
    EXPECT_EQ(chartinit(0, ForceTime, 10, 30, &displace).xTitle, "Time(s)");
    EXPECT_EQ(chartinit(0, ForceDisplace, 10, 30, &displace).xTitle, "Unit:mm");
    // Force charts leave yTitle empty, so the caller's title stays.
    EXPECT_FALSE(chartinit(0, ForceDisplace, 10, 30, &displace).yTitle) << "force charts: the caller's title";

    // Pressure Y titles follow the area unit.
    for (const auto& [areaUnit, title] : {std::pair{"mm2", "MPa"}, {"cm2", "10000Pa"}, {"m2", "Pa"}}) {
        const ChartTestInfo pressure{"N", 1, 9.8, "", areaUnit};
        EXPECT_EQ(chartinit(0, PressureTime, 10, 30, &pressure).yTitle, title) << areaUnit;
    }
    const ChartTestInfo unknown{"N", 1, 9.8, "", "in2"};
    EXPECT_FALSE(chartinit(0, PressureTime, 10, 30, &unknown).yTitle) << "an unknown unit keeps the title";
    const ChartTestInfo noArea{"kgf", {}, 9.8, "", "mm2"};
    // Without an area, the kgf limit 30 stays 30.
    EXPECT_DOUBLE_EQ(chartinit(0, PressureTime, 10, 30, &noArea).limits[0], 30) << "no area: no conversion";
}

TEST(ForceChart, ZoomRules) {
    struct Case {
        const char* what;
        AxisRange (*zoom)(AxisRange);
        AxisRange from, to;
    } cases[] = {
        {"X enlarge keeps the minimum", xEnlarge, {2, 19}, {2, 15.2}},
        {"X reduce keeps the minimum", xReduce, {2, 10}, {2, 12}},
        {"X below zero is clamped", xReduce, {-3, 10}, {0, 12}},
        {"Y enlarge raises the minimum", yEnlarge, {-36, 72}, {-28.8, 57.6}},
        {"Y enlarge above zero", yEnlarge, {10, 20}, {12, 16}},
        {"Y reduce about the centre", yReduce, {-36, 72}, {-43.2, 86.4}},
        {"Y reduce off centre", yReduce, {0, 10}, {-1, 12}},
        {"Y span 0 stays 0", yReduce, {0, 0}, {0, 0}},
    };
    // X zoom keeps the minimum and scales the span by 0.8 or 1.2 (19 to 15.2, 10 to 12), clamping
    // a negative minimum to 0. Y zoom keeps the centre: {10,20} centred on 20 enlarges to span 16
    // from 12, and {0,10} centred on 5 reduces to span 12 from -1.
    for (const Case& c : cases)
        expectRange(c.zoom(c.from), c.to, c.what);
    // Two enlargements give 19*0.8*0.8 = 12.16.
    expectRange(xEnlarge(xEnlarge({0, 19})), {0, 12.16}, "X enlarge twice on 19");
}

TEST(ForceChart, ShowAll) {
    // Limits 5/20: Y shows the up limit lines only, the down limit lines fall outside.
    const ChartSetup s = chartinit(0, ForceTime, 20, 5, nullptr);
    // Limits 20/5 give 1.2*5 = 6 on each side.
    expectRange(showAllY(s.limits), {-6, 12}, "show all Y");
    expectRange(showAllY(chartinit(0, ForceTime, 0, 0, nullptr).limits), {0, 0}, "both limits 0");

    // The view starts at 0 and reaches the last x, 31.25.
    expectRange(showAllX(curveOf({{0.1, 1}, {7.5, 2}, {31.25, 0}}), {12, 19}), {0, 31.25}, "fitted, from 0");
    expectRange(showAllX({}, {12, 19}), {0, 19}, "no points: the span stays");
    // Points left of 0 are not shown: the range starts at 0 with span 5.
    expectRange(showAllX(curveOf({{-2, 1}, {3, 1}}), {0, 19}), {0, 5}, "never below 0");
}

TEST(ForceChart, TrackingFollowsTheNewestPoint) {
    expectRange(trackX({0, 19}, 5), {0, 19}, "inside: no scroll");
    // Newest x 25.5 lies past 0+19, so the minimum moves to 25.5-19 = 6.5 and the span is kept.
    expectRange(trackX({0, 19}, 25.5), {6.5, 19}, "beyond: the view follows");
    expectRange(trackX({40, 19}, 25.5), {40, 19}, "the user looks further on");
}

TEST(ForceChart, CursorPositionAndSnapping) {
    // Percent is (x - min) / span * 100, so (5-2)/12*100 = 25. cursorX inverts it: 2 + 25% of 12 =
    // 5.
    EXPECT_DOUBLE_EQ(cursorPercent(5, {0, 20}), 25);
    EXPECT_DOUBLE_EQ(cursorPercent(5, {2, 12}), 25);
    EXPECT_DOUBLE_EQ(cursorPercent(1, {2, 12}), -100.0 / 12) << "left of the view";
    EXPECT_DOUBLE_EQ(cursorX(25, {2, 12}), 5);

    const auto curve = curveOf({{0.1, 1}, {0.2, 2}, {0.5, 3}, {0.9, 4}});
    struct Case {
        double x;
        std::size_t index;
    } cases[] = {{-1, 0}, {0.1, 0}, {0.14, 0}, {0.16, 1}, {0.35, 1}, {0.36, 2}, {0.7, 2}, {0.71, 3}, {9, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(nearestPoint(curve, c.x), c.index) << c.x;
    // An empty curve has no nearest point.
    EXPECT_FALSE(nearestPoint({}, 1));
}

TEST(ForceChart, UpturnTurnsEveryY) {
    auto curve = curveOf({{0.1, 1.5}, {0.2, -2}, {0.3, 0}});
    upturn(curve);
    EXPECT_EQ(curve, curveOf({{0.1, -1.5}, {0.2, 2}, {0.3, 0}}));
    EXPECT_FALSE(std::signbit(curve[2].y)) << "zero stays 0, not -0";
    // upturn works on any span, so only the first point flips back to 1.5.
    upturn(std::span(curve).subspan(0, 1));
    EXPECT_DOUBLE_EQ(curve[0].y, 1.5) << "a slice at a time";
    EXPECT_DOUBLE_EQ(curve[1].y, 2);
}
