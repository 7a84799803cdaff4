/*
 * Tests the frame codec both ways. Numbers go from text to six-byte fields and back, live readings
 * get a sign byte, and unit names map to their bytes and newton factors. Each table case runs
 * under SCOPED_TRACE, so a failure names its input.
 */
#include "frame_codec.h"

#include <gtest/gtest.h>

namespace gaugesim {
namespace {

// Decoding must give back the same Numeric that parsing gave, not just the same value, so the
// decimals written in the text survive the round trip.
TEST(FrameCodec, NumericFieldsKeepTheDecimalsTheyAreGivenWith) {
    struct Case {
        const char* text;
        Field bytes;
        double value;
    };
    const Case cases[] = {
        {"12.50", {0x30, 0x30, 0x34, 0x3E, 0x32, 0x32}, 12.5},
        {"5", {0x30, 0x30, 0x30, 0x30, 0x35, 0x30}, 5},
        {"0.5", {0x30, 0x30, 0x30, 0x30, 0x35, 0x31}, 0.5},
        {"1048575", {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x30}, 1048575},
        {"30.0", {0x30, 0x30, 0x31, 0x32, 0x3C, 0x31}, 30},
        {"0.000000001", {0x30, 0x30, 0x30, 0x30, 0x31, 0x39}, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto number = numericFromText(c.text);
        ASSERT_TRUE(number);
        EXPECT_EQ(encodeNumeric(*number), c.bytes);
        EXPECT_EQ(decodeNumeric(c.bytes), *number);
        EXPECT_DOUBLE_EQ(number->value(), c.value);
    }
}

// These are the limits the usage text states: no sign, at most 1048575, at most nine decimals, and
// no comma, trailing point, exponent, spaces or letters.
TEST(FrameCodec, NumbersAFieldCannotHoldAreRefused) {
    for (const char* text :
         {"", ".", "-1", "1048576", "104857.6", "1.0000000001", "1,5", "1.", "1e3", " 1", "abc"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(numericFromText(text));
    }
}

// A decimals byte out of range decodes as zero decimals with the digits unchanged, so the same
// digits that read 12.50 elsewhere read 1250 here.
TEST(FrameCodec, DecimalsNibbleAboveNineMeansNone) {
    EXPECT_EQ(decodeNumeric(Field{0x30, 0x30, 0x34, 0x3E, 0x32, 0x3B}), (Numeric{1250, 0}));
    EXPECT_EQ(decimalsOf(0x32), 2);
    EXPECT_EQ(decimalsOf(0x3C), 0);
}

// The two signs differ only in the first byte. A negative that shows as zero is written with the
// positive sign, and a value too big for five digits is clamped to the largest.
TEST(FrameCodec, LiveFieldsCarryTheSignByteAndFiveDigits) {
    EXPECT_EQ(encodeLive(-12.5, 2), (Field{0x2B, 0x30, 0x30, 0x34, 0x3E, 0x32}));
    EXPECT_EQ(encodeLive(12.5, 2), (Field{0x2D, 0x30, 0x30, 0x34, 0x3E, 0x32}));
    EXPECT_EQ(encodeLive(-0.001, 2), (Field{0x2D, 0x30, 0x30, 0x30, 0x30, 0x30})) << "no negative zero";
    EXPECT_EQ(encodeLive(1.005e6, 1), (Field{0x2D, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F})) << "held at the largest";
    EXPECT_EQ(encodeLive(7.0, 0), (Field{0x2D, 0x30, 0x30, 0x30, 0x30, 0x37}));
}

// "klbf" is accepted alongside the forms in the usage text; "Kkgf" and "lb" are refused.
TEST(FrameCodec, UnitTextsAndTheirSizes) {
    struct Case {
        const char* text;
        UnitBytes bytes;
        double newtons;
    };
    const Case cases[] = {
        {"N", {0x30, 0x30}, 1.0},          {"kgf", {0x30, 0x31}, 9.80665},
        {"Lbf", {0x30, 0x32}, 4.4482216},  {"ozf", {0x30, 0x33}, 0.2780139},
        {"KN", {0x31, 0x30}, 1000.0},      {"T", {0x31, 0x31}, 9806.65},
        {"klbf", {0x31, 0x32}, 4448.2216}, {"Kozf", {0x31, 0x33}, 278.01385},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto unit = unitFromText(c.text);
        ASSERT_TRUE(unit);
        EXPECT_EQ(*unit, c.bytes);
        EXPECT_NEAR(newtonsPerUnit(*unit), c.newtons, 1e-4);
    }
    EXPECT_FALSE(unitFromText("Kkgf"));
    EXPECT_FALSE(unitFromText("lb"));
    // Unknown unit bytes convert one to one, so a frame with a strange unit still yields readings.
    EXPECT_DOUBLE_EQ(newtonsPerUnit({0x32, 0x34}), 1.0) << "unknown bytes read as newtons";
}

} // namespace
} // namespace gaugesim
