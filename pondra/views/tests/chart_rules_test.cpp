/*
 * Checks the chart's rules on a bare PlotState, with no window: the choice of tick step, how added
 * points widen the value and time ranges and move the view, scrolling and scroll bar numbers,
 * preparing the first display, unit conversion, and the grid, tick and label lists. Every test
 * builds its own state, so the tests share nothing. A default PlotState has the time range 0 to
 * 100 and a 20 s view, and it takes points for curve 0 but not for curve 7.
 */
#include "pondra/chart_rules.h"

#include <limits>

#include <gtest/gtest.h>

using namespace pondra;

TEST(ChartRules, TickStepIsOneHalfOrATenthOfAPowerOfTen) {
    struct Case {
        double range;
        int pixels;
        int perTick;
        double step;
    };
    // One tick per pixel-per-tick so that the raw step equals the range.
    const Case cases[] = {
        {0.3, 30, 30, 0.5},        {7, 30, 30, 5},      {8, 30, 30, 10},
        {0.02, 30, 30, 0.01},      {1, 25, 25, 1},      {0.75, 25, 25, 0.5},
        {0.76, 25, 25, 1},         {0.25, 25, 25, 0.5}, {0.24, 25, 25, 0.1},
        {20, 600, 30, 1},          {13.65, 400, 25, 1}, {2500, 30, 30, 5000},
        {0.00011, 30, 30, 0.0001}, {0.0001, 30, 30, 0}, // at or below 0.0001: no ticks
        {20, 29, 30, 0},                                // no room for a tick
        {-1, 30, 30, 0},                                // no range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " in " << c.pixels << " px");
        EXPECT_DOUBLE_EQ(TickStep(0, c.range, c.pixels, c.perTick), c.step);
    }
}

TEST(ChartRules, TickStepOfAnEndlessRangeIsNone) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(TickStep(0, inf, 300, 30), 0);
    EXPECT_EQ(TickStep(-inf, 0, 300, 30), 0);
    EXPECT_EQ(TickStep(0, nan, 300, 30), 0);
    EXPECT_EQ(TickStep(-1e308, 1e308, 300, 30), 0);
}

// PrepareFirstDisplay leaves the values at -0.5 to 0.5, so 12.5 lifts the maximum by 5% of 13, the
// width once 12.5 is included.
TEST(ChartRules, FirstReadingOutsideTheInitialRangeWidensItByFivePercent) {
    PlotState state;
    PrepareFirstDisplay(state);
    PointChange change = AddPoint(state, 0, 0.4, 12.5);
    EXPECT_TRUE(change.vertical);
    EXPECT_DOUBLE_EQ(state.valueMaximum, 12.5 + 0.05 * 13); // 13.15
    EXPECT_DOUBLE_EQ(state.valueMinimum, -0.5);
    change = AddPoint(state, 0, 1.4, -2);
    // The new width is 13.15 + 2, so the minimum becomes -2 - 0.7575 = -2.7575. The next reading,
    // 3, lies inside the range and changes nothing vertically.
    EXPECT_DOUBLE_EQ(state.valueMinimum, -2 - 0.05 * (13.15 + 2));
    change = AddPoint(state, 0, 2.4, 3);
    EXPECT_FALSE(change.vertical);

    state.automaticRange = false;
    AddPoint(state, 0, 3.4, 100);
    EXPECT_DOUBLE_EQ(state.valueMaximum, 13.15);
}

TEST(ChartRules, ReadingsEverySecondKeepTheNewestAtNinetyPercentOfTheView) {
    PlotState state;
    PrepareFirstDisplay(state);
    for (int t = 0; t <= 18; ++t) {
        AddPoint(state, 0, t, 1);
        EXPECT_EQ(state.viewStart, 0) << t;
    }
    for (int t = 19; t <= 300; ++t) {
        PointChange change = AddPoint(state, 0, t, 1);
        EXPECT_TRUE(change.horizontal);
        // Through t = 18 the view stays at 0. From t = 19 on, viewStart is t - 18 and ViewEnd is t
        // + 2, and the time range is raised to keep up with it: at t = 300 it reaches 302.
        EXPECT_DOUBLE_EQ(state.viewStart, t - 18);
        EXPECT_GE(state.timeMaximum, state.ViewEnd());
    }
    EXPECT_DOUBLE_EQ(state.timeMaximum, 302); // raised with the view past the initial 100 s
    EXPECT_EQ(state.curves[0].points.size(), 301u);
}

TEST(ChartRules, AViewScrolledBackStaysWhileTheTimeRangeGrows) {
    PlotState state;
    PrepareFirstDisplay(state);
    for (int t = 0; t <= 150; ++t)
        AddPoint(state, 0, t, 1);
    // Dragging to 0 takes the view off the newest reading. Later points still raise timeMaximum to
    // the new time plus 2, while viewStart stays where it is.
    Scroll(state, ScrollAction::Drag, 0);
    EXPECT_EQ(state.viewStart, 0);
    EXPECT_DOUBLE_EQ(state.timeMaximum, 152);
    PointChange change = AddPoint(state, 0, 160, 1);
    EXPECT_TRUE(change.horizontal);
    EXPECT_EQ(state.viewStart, 0);
    EXPECT_DOUBLE_EQ(state.timeMaximum, 160 + 2);
}

TEST(ChartRules, PointsReplaceByTimeAndUnknownCurvesTakeNothing) {
    PlotState state;
    // Points are keyed by time, so a second value at time 5 replaces the first. Curve 7 does not
    // exist, so nothing is stored and no curve is created.
    AddPoint(state, 0, 5, 1);
    AddPoint(state, 0, 5, 2);
    ASSERT_EQ(state.curves[0].points.size(), 1u);
    EXPECT_EQ(state.curves[0].points.at(5), 2);
    EXPECT_FALSE(AddPoint(state, 7, 1, 1).stored);
    EXPECT_EQ(state.curves.count(7), 0u);

    // A point before the time range lowers its minimum.
    PointChange change = AddPoint(state, 0, -3, 1);
    EXPECT_TRUE(change.horizontal);
    EXPECT_EQ(state.timeMinimum, -3);
}

TEST(ChartRules, ASeriesLoadedWholeOpensAtItsStartAndScrollsOverItsRange) {
    PlotState state;
    PrepareFirstDisplay(state);
    for (int t = 0; t < 500; ++t)
        AddPoint(state, 0, t, t % 7, false);
    EXPECT_EQ(state.viewStart, 0);
    EXPECT_EQ(state.viewWidth, 20);
    // The range grows by a tenth of the view each time a point passes its end.
    EXPECT_DOUBLE_EQ(state.timeMaximum, 499);

    ScrollBarSettings bar = ScrollBarFor(state);
    EXPECT_TRUE(bar.enabled);
    // Scroll bar numbers are thousandths of the time range. The page is 20 / 499 of it, which
    // gives 40. The end position 479 / 499 gives 959 after truncation.
    EXPECT_EQ(bar.page, 40);
    EXPECT_EQ(bar.position, 0);
    Scroll(state, ScrollAction::Drag, 1000);
    EXPECT_DOUBLE_EQ(state.viewStart, 499 - 20); // limited to the range's end
    EXPECT_EQ(ScrollBarFor(state).position, 959);
}

TEST(ChartRules, ScrollActionsMoveAndClampTheView) {
    struct Case {
        const char* name;
        double start;
        ScrollAction action;
        int position;
        double expected;
    };
    // Time range 0 to 100, view 20 s wide.
    const Case cases[] = {
        {"line left", 50, ScrollAction::LineLeft, 0, 49.8},
        {"line left below 1 does nothing", 0.9, ScrollAction::LineLeft, 0, 0.9},
        {"line right", 50, ScrollAction::LineRight, 0, 50.2},
        {"line right at the end", 80, ScrollAction::LineRight, 0, 80},
        {"page left", 50, ScrollAction::PageLeft, 0, 40},
        {"page left not below 0", 5, ScrollAction::PageLeft, 0, 0},
        {"page right", 50, ScrollAction::PageRight, 0, 60},
        {"page right stops at the end", 75, ScrollAction::PageRight, 0, 80},
        {"drag", 0, ScrollAction::Drag, 250, 25},
        {"drag past the end", 0, ScrollAction::Drag, 990, 80},
    };
    // Line steps move the view by 0.2 s, a hundredth of the view. Page steps move it by 10 s, half
    // the view. Page and drag moves stop at 0 and at 80 (100 minus the view). A drag to 250 of
    // 1000 lands at 25.
    for (const Case& c : cases) {
        PlotState state;
        state.viewStart = c.start;
        Scroll(state, c.action, c.position);
        EXPECT_DOUBLE_EQ(state.viewStart, c.expected) << c.name;
    }
}

TEST(ChartRules, ScrollBarIsDisabledWhenTheWholeRangeIsInView) {
    PlotState state;
    state.timeMaximum = 20;
    // With a range of 0 to 20, the 20 s view covers it all, so the page is 1000 and the bar is
    // off. With a range of 40, the page is 20 / 40 = 500, and a start of 10 gives position 250.
    EXPECT_FALSE(ScrollBarFor(state).enabled);
    EXPECT_EQ(ScrollBarFor(state).page, 1000);
    state.timeMaximum = 40;
    state.viewStart = 10;
    ScrollBarSettings bar = ScrollBarFor(state);
    EXPECT_TRUE(bar.enabled);
    EXPECT_EQ(bar.page, 500);
    EXPECT_EQ(bar.position, 250);
}

TEST(ChartRules, FirstDisplayKeepsAtLeastTwentySecondsInRange) {
    PlotState fresh;
    fresh.timeMaximum = 10;
    PrepareFirstDisplay(fresh);
    // A 10 s range grows to 22. A view starting at 95 pushes the maximum to 115, the view's end. A
    // view that starts before timeMinimum moves up to it, and the value range comes out as -0.5 to
    // 0.5.
    EXPECT_EQ(fresh.timeMaximum, 22);
    PlotState late;
    late.viewStart = 95;
    late.timeMinimum = 0;
    PrepareFirstDisplay(late);
    EXPECT_EQ(late.timeMaximum, 115);
    PlotState early;
    early.viewStart = -4;
    early.timeMinimum = 2;
    PrepareFirstDisplay(early);
    EXPECT_EQ(early.viewStart, 2);
    EXPECT_EQ(early.valueMinimum, -0.5);
    EXPECT_EQ(early.valueMaximum, 0.5);
}

TEST(ChartRules, ValuesArePlottedInTheSeriesUnit) {
    struct Case {
        int series;
        int record;
        double factor;
    };
    // Only pairs of different series and record units among 1 to 3 scale the value. Unit 0 or 4 on
    // either side, and equal units, leave 2.5 as it is. ValueAxisTitle shows unit 3 as lb.
    const Case cases[] = {
        {1, 1, 1}, {1, 2, 0.1}, {1, 3, 10}, {1, 4, 1},   {1, 0, 1},   {2, 1, 10},
        {2, 2, 1}, {2, 3, 10},  {2, 4, 1},  {3, 1, 0.1}, {3, 2, 0.1}, {3, 3, 1},
        {3, 4, 1}, {0, 1, 1},   {0, 3, 1},  {4, 1, 1},   {4, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PlotValue(c.series, c.record, 2.5), 2.5 * c.factor) << c.series << "/" << c.record;
    EXPECT_EQ(ValueAxisTitle("Value", 0), "Value");
    EXPECT_EQ(ValueAxisTitle("Value", 3), "Value / lb");
}

TEST(ChartRules, GridLinesRunOutwardsFromZeroInsideTheRanges) {
    // Grid values are multiples of the step strictly inside the range: -0.5 and 0.5 get no line
    // here, and neither does 13 in 10.2 to 13. Grid times keep the view's end but drop its start.
    EXPECT_EQ(HorizontalGridValues(-0.5, 0.5, 0.1).size(), 9u); // -0.4 ... 0.4
    auto values = HorizontalGridValues(-0.5, 13.15, 5);
    EXPECT_EQ(values, (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(HorizontalGridValues(10.2, 13, 1), (std::vector<double>{11, 12}));
    EXPECT_TRUE(HorizontalGridValues(-1, 1, 0.0001).empty());
    EXPECT_EQ(VerticalGridTimes(0, 20, 5), (std::vector<double>{5, 10, 15, 20}));
    EXPECT_EQ(VerticalGridTimes(2.5, 22.5, 10), (std::vector<double>{10, 20}));
}

TEST(ChartRules, ACurveDrawsFromThePointBeforeTheViewToThePointAfterIt) {
    ChartCurve curve;
    for (int t = 0; t < 100; t += 10)
        curve.points[t] = t;
    // 20 lies before 25 and 50 lies after 45, so both join 30 and 40. A view before all points
    // starts at 0 and adds 10. A view past all points keeps only 90.
    auto points = VisiblePoints(curve, 25, 45);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points.front().first, 20);
    EXPECT_EQ(points.back().first, 50);
    EXPECT_EQ(VisiblePoints(curve, -20, 0).size(), 2u); // starts at the first point
    EXPECT_EQ(VisiblePoints(curve, 200, 220).size(), 1u);
}

TEST(ChartRules, AxisTicksAndLabels) {
    // Unlike the vertical grid, time ticks leave out both ends. Value ticks keep a lower end that
    // falls on the step (-0.5) but not the upper one.
    EXPECT_EQ(TimeAxisTicks(0, 20, 5), (std::vector<double>{5, 10, 15}));
    EXPECT_EQ(TimeAxisTicks(2.5, 22.5, 5), (std::vector<double>{5, 10, 15, 20}));
    EXPECT_EQ(ValueAxisTicks(-0.5, 0.5, 0.5), (std::vector<double>{-0.5, 0}));
    EXPECT_EQ(ValueAxisTicks(-1.3, 1, 0.5), (std::vector<double>{-1, -0.5, 0, 0.5}));
    // Narrower than 0.001: nothing at all.
    EXPECT_TRUE(ValueAxisTicks(1, 1.0009, 0.0001).empty());
    EXPECT_TRUE(TimeAxisTicks(5, 5.0005, 0.0001).empty());

    // 3725 s is 1 h 2 min 5 s. A time that is not whole, like 12.5, gets no label, while 1e-12
    // counts as 0.
    EXPECT_EQ(TimeTickLabel(3725), "01:02:05");
    EXPECT_EQ(TimeTickLabel(1e-12), "00:00:00");
    EXPECT_EQ(TimeTickLabel(12.5), "");
    EXPECT_EQ(ValueTickLabel(0.5), "0.5");
    EXPECT_EQ(ValueTickLabel(1e-17), "0");
    EXPECT_EQ(ValueTickLabel(-2000000), "-2e+06");

    // 118 px high: 100 usable between 9 px margins, counted from below the plot's border.
    EXPECT_EQ(ValueTickY(0.5, -0.5, 0.5, 118), 1);
    // The y position is 1 + (0.5 - v) * 100, so 0.5 lands at 1, 0 at 51 and -0.5 at 101.
    EXPECT_EQ(ValueTickY(0, -0.5, 0.5, 118), 51);
    EXPECT_EQ(ValueTickY(-0.5, -0.5, 0.5, 118), 101);
}
