/*
 * Checks TestRun and summarise. TestRun turns a reading (a sign text, a value text and a
 * millisecond clock) into a Sample, but only between start and stop. X is elapsed seconds, or
 * distance from the speed in ForceDisplace. Y is force, or in PressureTime force in newtons
 * divided by the area. summarise turns curve points into a summary holding the extremes, the unit
 * text and the curve text stored for the chart.
 */
#include "fenmark/curve_text.h"
#include "fenmark/test_modes.h"
#include "fenmark/test_run.h"

#include <gtest/gtest.h>

using namespace fenmark;

TEST(TestRun, SampleXAndYInEachMode) {
    struct Case {
        const char* what;
        RunSettings run;
        const char *sign, *value;
        std::int64_t afterMs;
        double x, y;
    } cases[] = {
        {"force/time", {ForceTime, 0, "", "N", 9.8}, "", "12.5", 2500, 2.5, 12.5},
        {"10 mm/s for 2500 ms", {ForceDisplace, 10, "mm/s", "N", 9.8}, "", "12.5", 2500, 25, 12.5},
        {"kgf 5 on 2 mm2", {PressureTime, 2, "mm2", "kgf", 9.8}, "", "5.00", 200, 0.2, 24.5},
        {"ozf 10 with g 0 on 1 mm2", {PressureTime, 1, "mm2", "ozf", 0}, "", "10", 100, 0.1, 2.778251},
        {"negative reading", {ForceTime, 0, "", "N", 9.8}, "-", "3.25", 125, 0.125, -3.25},
        {"decimal comma", {ForceTime, 0, "", "N", 9.8}, "", "3,5", 100, 0.1, 3.5},
    };
    for (const Case& c : cases) {
        TestRun run(7, c.run);
        // Before start, record returns nothing and stores nothing.
        EXPECT_FALSE(run.record(c.sign, c.value, 1000)) << c.what << ": not recording yet";
        // X counts from the start time, so a reading 2500 ms later has X 2.5 in force/time.
        run.start(1000);
        const auto s = run.record(c.sign, c.value, 1000 + c.afterMs);
        ASSERT_TRUE(s) << c.what;
        EXPECT_DOUBLE_EQ(s->cstm, c.x) << c.what;
        EXPECT_NEAR(s->cssj, c.y, 1e-12) << c.what;
        EXPECT_EQ(run.samples().size(), 1u);
    }
}

TEST(TestRun, StopAndRunAgainContinuesXAndDropsRepeatedX) {
    TestRun run(1, {ForceTime, 0, "", "N", 9.8});
    EXPECT_FALSE(run.started());
    run.start(0);
    EXPECT_TRUE(run.started() && run.recording());
    run.record("", "1", 100);
    run.record("", "2", 200);
    // Samples are keyed by X, so a second reading in the same millisecond is refused.
    EXPECT_FALSE(run.record("", "3", 200)) << "the same millisecond: the key holds one sample";
    run.stop();
    EXPECT_FALSE(run.record("", "4", 5000)) << "stopped";
    EXPECT_TRUE(run.started());
    // The pause from 200 to 9000 ms is not counted: the reading at 9100 gets X 0.3 and curx
    // reaches 300 ms.
    run.start(9000);
    run.record("", "5", 9100);
    ASSERT_EQ(run.samples().size(), 3u);
    EXPECT_DOUBLE_EQ(run.samples()[2].cstm, 0.3) << "X goes on from where the last recording stopped";
    EXPECT_DOUBLE_EQ(run.curx(), 300);
}

TEST(TestRun, SummaryOfTheCurve) {
    const std::vector<CurvePoint> curve{{0.1, 2}, {0.2, -7.5}, {0.3, 5}};
    const auto force = summarise(curve, {ForceTime, 0, "", "kgf", 9.8}, '.');
    ASSERT_TRUE(force);
    EXPECT_DOUBLE_EQ(force->ymax, 5);
    EXPECT_DOUBLE_EQ(force->ymin, -7.5);
    // fz keeps the extreme of larger magnitude: |-7.5| beats 5.
    EXPECT_DOUBLE_EQ(force->fz, -7.5) << "the larger magnitude";
    EXPECT_EQ(force->tsdw, "(kgf)");
    // In force/time, wy and wydw stay empty. In force/displace, wy is the last X ("25") and wydw
    // is "mm".
    EXPECT_FALSE(force->wy || force->wydw);
    EXPECT_EQ(readCurveText(force->chartdata).at(0), curve) << "the stored curve reads back as the chart";

    const auto displace = summarise({{12.5, 1}, {25, 1}}, {ForceDisplace, 10, "mm/s", "N", 9.8}, ',');
    ASSERT_TRUE(displace);
    EXPECT_EQ(displace->wy, "25");
    EXPECT_EQ(displace->wydw, "mm");
    // The curve text uses the separator passed to summarise, so 12.5 is written as "12,5" followed
    // by a tab.
    EXPECT_NE(displace->chartdata.find("12,5\t"), std::string::npos) << "the system's decimal separator";

    // In pressure/time, tsdw is the pressure unit without parentheses. An unknown area unit falls
    // back to the force unit in parentheses.
    EXPECT_EQ(summarise(curve, {PressureTime, 2, "cm2", "N", 9.8}, '.')->tsdw, "10000Pa");
    EXPECT_EQ(graphicUnit({PressureTime, 2, "in2", "N", 9.8}), "(N)") << "unknown area unit";
    EXPECT_FALSE(summarise({}, {ForceTime, 0, "", "N", 9.8}, '.')) << "no samples, no summary";
}

// The samples are 4 and -1. The negated curve is -4 and 1, so ymax is 1 and fz is -4, while the
// stored samples keep +4.
TEST(TestRun, UpturnedCurveIsSavedTurnedWhileSamplesKeepTheirSigns) {
    TestRun run(3, {ForceTime, 0, "", "N", 9.8});
    run.start(0);
    run.record("", "4", 100);
    run.record("-", "1", 200);
    std::vector<CurvePoint> curve;
    for (const Sample& s : run.samples())
        curve.push_back({s.cstm, s.cssj});
    for (CurvePoint& p : curve)
        p.y = -p.y;
    const auto summary = summarise(curve, run.settings(), '.');
    EXPECT_DOUBLE_EQ(summary->ymax, 1);
    EXPECT_DOUBLE_EQ(summary->fz, -4);
    EXPECT_DOUBLE_EQ(readCurveText(summary->chartdata).at(0).at(0).y, -4);
    EXPECT_DOUBLE_EQ(run.samples()[0].cssj, 4);
}
