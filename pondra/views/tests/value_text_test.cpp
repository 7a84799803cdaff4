/*
 * Checks the texts shown for measurement rows and for the big value display. GridRowTexts turns
 * one record into three cells: the time as hours, minutes, seconds and tenths, the value, and the
 * unit. BigValue::Text formats a value according to its mode, digit count and separator settings,
 * and shows dashes when the number does not fit.
 */
#include "pondra/value_text.h"

#include <gtest/gtest.h>

using namespace pondra;

TEST(GridRow, TimeTenthsCarryAndUnits) {
    struct Case {
        CMeasurePoint record;
        std::array<std::string, 3> cells;
    };
    // In these cases the record's last field sets the decimals of the value cell. 3723.4 s is 1 h
    // 2 min 3.4 s, and 3599.96 s rounds to 3600.0 s, which carries into the hours.
    for (const Case& c : {Case{{3723.4, 12.345, 2, 2}, {"01:02:03.4", "12.35", "HA"}},
                          Case{{59.96, 1, 4, 0}, {"00:01:00.0", "1", "kN"}}, // 60.0 s is a minute
                          Case{{3599.96, 2, 4, 0}, {"01:00:00.0", "2", "kN"}},
                          Case{{119.949, 2, 4, 0}, {"00:01:59.9", "2", "kN"}},
                          Case{{0.04, -1.5, 0, 3}, {"00:00:00.0", "-1.500", "N/A"}},
                          Case{{61.25, 0, 7, 1}, {"00:01:01.3", "0.0", "N/A"}},
                          // a half-way value rounds to even, as printf rounds it
                          Case{{1, 0.125, 1, 2}, {"00:00:01.0", "0.12", "kg"}}}) {
        EXPECT_EQ(GridRowTexts(c.record), c.cells) << c.record.time;
    }
}

TEST(BigValueText, FixedDigitCountMode) {
    BigValue v;
    v.mode = 2;
    v.decimalCharacter = ',';
    struct Case {
        double value;
        const char* text;
    };
    // 123456789 has nine digits, one more than the eight places the display holds, so every place
    // shows a dash.
    for (Case c :
         {Case{12.5, "12,5"}, Case{12.0, "12,"}, Case{123456789, "--------"}, Case{-3.25, "-3,25"}}) {
        v.value = c.value;
        EXPECT_EQ(v.Text(), c.text) << c.value;
    }
    v.keepSeparator = false;
    v.value = 12.0;
    EXPECT_EQ(v.Text(), "12");
}

TEST(BigValueText, FixedDecimalsModeRoundsTheStoredValue) {
    BigValue v; // mode 3, 3 decimals, 8 digits
    v.value = 1.23456;
    EXPECT_EQ(v.Text(), "1.235");
    // Text writes the rounded number back into value.
    EXPECT_DOUBLE_EQ(v.value, 1.235);
    v.value = 123456789.0;
    EXPECT_EQ(v.Text(), "--------");
    v.decimals = 0;
    v.value = 7.4;
    EXPECT_EQ(v.Text(), "7.");
}

TEST(BigValueText, WholeNumberMode) {
    BigValue v;
    v.mode = 1;
    v.digits = 5;
    v.wholeValue = 42;
    EXPECT_EQ(v.Text(), "   42");
    v.leadingZeros = true;
    EXPECT_EQ(v.Text(), "00042");
    v.wholeValue = -42;
    // The minus sign takes the place of one zero, so the text stays five wide.
    EXPECT_EQ(v.Text(), "-0042");
    v.leadingZeros = false;
    EXPECT_EQ(v.Text(), "  -42");
    v.wholeValue = 123456;
    EXPECT_EQ(v.Text(), "-----");
}
