/*
 * Checks how limit and area values become the gauge's numeric fields, and how edited frames are
 * built from a read frame. A field is six bytes, each 0x30 plus a nibble: five hex digits of the
 * value without its point, then the decimals count, as FrameBuilder::numeric lays it out.
 * encodevalue, normaliseDecimalText and unitCode work on text. buildLimitsFrame and buildAreaFrame
 * take a frame in hex and return it with only their fields replaced.
 */
#include "fenmark/parameter_encoding.h"
#include "fenmark/status_frame.h"
#include "frame_builder.h"

#include <gtest/gtest.h>

using namespace fenmark;

TEST(Encodevalue, WritesDigitsAndDecimalsAsTheGaugeReadsThem) {
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"12.50", "3030343E3232"},       {"30", "303031323C31"}, // an integer gains one decimal: 300
        {"0", "303030303031"},           {"12.5", "303030373D31"},
        {"2", "303030313431"},           {"104857.5", "3F3F3F3F3F31"},
        {"0.000000001", "303030303139"}, {"1048575", ""}, // 10485750 with the added decimal no longer fits
    };
    // Example: 12.50 is 1250 = 0x4E2 with 2 decimals, giving 30 30 34 3E 32 then 32. 104857.5 is
    // 1048575 = 0xFFFFF, the largest value five digits hold.
    for (const Case& c : cases) {
        const std::string expected = c.field;
        const auto field = encodevalue(c.text);
        if (expected.empty()) {
            EXPECT_FALSE(field) << c.text;
            continue;
        }
        ASSERT_TRUE(field) << c.text;
        EXPECT_EQ(*field, expected) << c.text;
    }
}

// "1.0000000001" has ten decimals and is refused, while the nine of "0.000000001" pass. Signs,
// exponents, spaces and a second point are refused too.
TEST(Encodevalue, RefusesWhatTheFieldCannotHold) {
    for (const char* text :
         {"-1", "1048576", "10485760.0", "1.0000000001", "abc", "1e3", "", ".", "1.2.3", " 5"})
        EXPECT_FALSE(encodevalue(text)) << text;
    EXPECT_TRUE(encodevalue("1048575.")) << "1048575 with no decimals still fits";
}

TEST(Encodevalue, RoundTripsThroughTheDecoder) {
    for (const char* text : {"12.50", "0.5", "1048575.", "98.7654", "0"}) {
        FrameBuilder f;
        const std::string field = *encodevalue(text);
        std::string hex = f.hex();
        // Hex offset 44 is frame byte 22, where decodeNumericField reads.
        hex.replace(44, 12, field);
        const NumericValue v = decodeNumericField(hex, 22);
        EXPECT_DOUBLE_EQ(v.value, std::stod(text)) << text;
    }
}

TEST(LimitText, AcceptsEitherSeparatorAndRefusesTheRest) {
    // '.' is accepted with either separator, ',' only when it is the separator. Surrounding spaces
    // are trimmed.
    EXPECT_EQ(normaliseDecimalText("12.5", ','), "12.5");
    EXPECT_EQ(normaliseDecimalText("12,5", ','), "12.5");
    EXPECT_EQ(normaliseDecimalText(" 7 ", '.'), "7");
    EXPECT_FALSE(normaliseDecimalText("12,5", '.'));
    EXPECT_FALSE(normaliseDecimalText("1,2.5", ','));
    EXPECT_FALSE(normaliseDecimalText("-3", '.'));
    EXPECT_FALSE(normaliseDecimalText("", '.'));
}

TEST(UnitCode, TableComparedInUpperCase) {
    // Lower case and a K prefix give the same code, so kgf and T are both 0x31.
    EXPECT_EQ(unitCode("N"), 0x30);
    EXPECT_EQ(unitCode("KN"), 0x30);
    EXPECT_EQ(unitCode("kgf"), 0x31);
    EXPECT_EQ(unitCode("T"), 0x31);
    EXPECT_EQ(unitCode("Lbf"), 0x32);
    EXPECT_EQ(unitCode("KLbf"), 0x32);
    EXPECT_EQ(unitCode("ozf"), 0x33);
    EXPECT_EQ(unitCode("Kozf"), 0x33);
    EXPECT_FALSE(unitCode("32N"));
    EXPECT_FALSE(unitCode("34"));
}

TEST(LimitsFrame, ReplacesUnitAndLimitsOnly) {
    FrameBuilder f;
    // Byte 12 holds 0x31 and byte 13 the unit. The other set bytes show that nothing else changes.
    f.set(12, {0x31, 0x30}).set(5, {0xAA, 0xBB}).set(101, {0x77}).set(200, {0x99});
    const std::string reply = f.hex();
    const auto edited = buildLimitsFrame(reply, "T", "12.5", "2");
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->substr(24, 4), "3131") << "prefix kept, unit code 0x31";
    // The first value goes to byte 22 (hex 44) and the second to byte 30 (hex 60).
    EXPECT_EQ(edited->substr(44, 12), "303030373D31");
    EXPECT_EQ(edited->substr(60, 12), "303030313431");
    std::string rest = *edited;
    rest.replace(26, 2, "30").replace(44, 12, reply.substr(44, 12)).replace(60, 12, reply.substr(60, 12));
    EXPECT_EQ(rest, reply) << "every other byte goes back unchanged";

    f.set(12, {0x32, 0x30});
    EXPECT_EQ(buildLimitsFrame(f.hex(), "32N", "1", "1")->substr(26, 2), "30")
        << "unknown unit keeps the byte";
    f.set(13, {0x34});
    // A unit byte of 0x34 survives a unit text that has no code.
    EXPECT_EQ(buildLimitsFrame(f.hex(), "34", "1", "1")->substr(26, 2), "34");
    EXPECT_FALSE(buildLimitsFrame(reply, "N", "-1", "2"));
}

TEST(AreaFrame, WritesTheAreaWithOneDecimalForIntegers) {
    FrameBuilder f;
    const auto edited = buildAreaFrame(f.hex(), 2);
    ASSERT_TRUE(edited);
    // Byte 94 (hex 188) holds the area: 2 becomes 20 with one decimal, and 0.25 is 25 = 0x19 with
    // two decimals.
    EXPECT_EQ(edited->substr(188, 12), "303030313431");
    EXPECT_EQ(buildAreaFrame(f.hex(), 0.25)->substr(188, 12), "303030313932");
    EXPECT_FALSE(buildAreaFrame(f.hex(), 200000)) << "0.2 m2 exceeds the field";
    // decimalText gives plain decimal notation and shows 0.1 + 0.2 as 0.3.
    EXPECT_EQ(decimalText(1e-7), "0.0000001");
    EXPECT_EQ(decimalText(0.1 + 0.2), "0.3");
}
