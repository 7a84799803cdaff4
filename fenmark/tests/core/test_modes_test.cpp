/*
 * Checks the mode and unit helpers. gettsmsmc and gettsms map modes 0 to 2 to their names and
 * back, tonewton turns a force in a named unit into newtons, and convertSpeed, convertArea and
 * pressureUnit handle speed units, area units and the pressure unit for an area unit.
 */
#include "fenmark/test_modes.h"

#include <gtest/gtest.h>

using namespace fenmark;

TEST(TestModes, NamesBothWays) {
    EXPECT_EQ(gettsmsmc(0), "force/time");
    EXPECT_EQ(gettsmsmc(1), "force/displace");
    EXPECT_EQ(gettsmsmc(2), "pressure/time");
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(gettsms(gettsmsmc(mode)), mode);
    // gettsms compares names case-sensitively, so "Force/Displace" falls back to mode 0.
    EXPECT_EQ(gettsms("Force/Displace"), 0) << "any other name is force/time";
    EXPECT_EQ(gettsms(""), 0);
}

TEST(TestModes, ToNewtonTable) {
    struct Case {
        const char* unit;
        double value, g, newtons;
    } cases[] = {
        {"kgf", 5, 9.8, 49},   {"KGF", 1, 0, 9.8},         {"T", 2, 9.8, 19600},     {"Lbf", 1, 10, 4.535},
        {"KLbf", 1, 10, 4535}, {"ozf", 10, 9.8, 2.778251}, {"Kozf", 1, 10, 283.495}, {"KN", 1.5, 9.8, 1500},
        {"N", 7, 9.8, 7},      {"34", 7, 9.8, 7},
    };
    // The tolerance is 1e-9, so every factor in the table must be exact to that.
    for (const Case& c : cases)
        EXPECT_NEAR(tonewton(c.unit, c.value, c.g), c.newtons, 1e-9) << c.unit;
}

TEST(TestModes, UnitConversions) {
    EXPECT_DOUBLE_EQ(convertSpeed(25, "mm/s", "cm/s"), 2.5);
    EXPECT_DOUBLE_EQ(convertSpeed(1, "in/s", "mm/s"), 25.4);
    EXPECT_DOUBLE_EQ(convertArea(5, "cm2", "m2"), 0.0005);
    EXPECT_DOUBLE_EQ(convertArea(3, "m2", "mm2"), 3000000);
    EXPECT_DOUBLE_EQ(convertSpeed(4, "", "mm/s"), 4) << "no unit before: nothing to convert";
    EXPECT_EQ(pressureUnit("mm2"), "MPa");
    EXPECT_EQ(pressureUnit("cm2"), "10000Pa");
    EXPECT_EQ(pressureUnit("m2"), "Pa");
    EXPECT_EQ(pressureUnit("in2"), "");
}
