/*
 * Checks decoding of the gauge's status frame. It covers numeric fields, signed live readings,
 * unit tables, the whole parameter block, and FrameTracker, which accepts frames, caches the
 * parameter block and reports it only when it changes. FrameBuilder writes bytes at frame offsets
 * and produces the frame text that the decoders take. The tracker tests feed frames in order,
 * because each result depends on the block cached from earlier frames.
 */
#include "fenmark/frame_tracker.h"
#include "fenmark/status_frame.h"
#include "frame_builder.h"

#include <gtest/gtest.h>

using namespace fenmark;

// Each case writes six bytes at offset 22 and checks both the text and the value
// decodeNumericField reads there.
TEST(NumericField, DecodesDigitsAndDecimals) {
    struct Case {
        std::initializer_list<std::uint8_t> bytes;
        const char* text;
        double value;
    } cases[] = {
        {{0x30, 0x30, 0x34, 0x3E, 0x32, 0x32}, "12.50", 12.5},
        {{0x30, 0x30, 0x30, 0x30, 0x35, 0x30}, "5", 5},
        {{0x30, 0x30, 0x30, 0x30, 0x35, 0x31}, "0.5", 0.5},
        {{0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x30}, "1048575", 1048575},
        {{0x30, 0x30, 0x30, 0x30, 0x30, 0x31}, "0.0", 0},
        {{0x30, 0x30, 0x30, 0x30, 0x37, 0x33}, "0.007", 0.007},
        // The high nibble is not read; a decimals nibble A-F gives an integer.
        {{0x70, 0x30, 0x34, 0x3E, 0x32, 0x3C}, "1250", 1250},
    };
    for (const Case& c : cases) {
        FrameBuilder f;
        f.set(22, c.bytes);
        const NumericValue v = decodeNumericField(f.hex(), 22);
        EXPECT_EQ(v.text, c.text);
        EXPECT_DOUBLE_EQ(v.value, c.value) << c.text;
    }
    FrameBuilder f;
    f.set(22, {0x30, 0x30, 0x34, 0x3E, 0x32, 0x32});
    // An optional third argument replaces the decimal point, but only in the text.
    EXPECT_EQ(decodeNumericField(f.hex(), 22, ',').text, "12,50");
}

TEST(LiveField, SignByte2BIsNegativeAndDecimalsComeFromTheGauge) {
    FrameBuilder f;
    f.set(121, {0x2B, 0x30, 0x30, 0x34, 0x3E, 0x32});
    // The third argument is the decimal count taken from the gauge. The test expects sign byte
    // 0x2B to give "-" with a negative value and 0x2D to give no sign with a positive one.
    LiveValue v = decodeLiveField(f.hex(), 121, 2);
    EXPECT_EQ(v.sign, "-");
    EXPECT_EQ(v.text, "12.50");
    EXPECT_DOUBLE_EQ(v.value, -12.5);

    f.set(121, {0x2D});
    v = decodeLiveField(f.hex(), 121, 2);
    EXPECT_EQ(v.sign, "");
    EXPECT_DOUBLE_EQ(v.value, 12.5);
    // Both zero decimals and a count of 12 show the digits as an integer.
    EXPECT_EQ(decodeLiveField(f.hex(), 121, 0).text, "1250");
    EXPECT_EQ(decodeLiveField(f.hex(), 121, 12).text, "1250")
        << "an unusable decimals count shows an integer";
}

// The prefix byte selects one of three four-entry choice lists, and the code byte selects the
// text. An unlisted code still yields a text of its own, while the choices follow the prefix.
TEST(Unit, PrefixAndCodeTable) {
    struct Case {
        std::uint8_t prefix, code;
        const char* text;
        std::array<std::string, 4> choices;
    } cases[] = {
        {0x30, 0x30, "N", {"N", "kgf", "Lbf", "ozf"}},
        {0x30, 0x31, "kgf", {"N", "kgf", "Lbf", "ozf"}},
        {0x30, 0x32, "Lbf", {"N", "kgf", "Lbf", "ozf"}},
        {0x30, 0x33, "ozf", {"N", "kgf", "Lbf", "ozf"}},
        {0x31, 0x30, "KN", {"KN", "T", "KLbf", "Kozf"}},
        {0x31, 0x31, "T", {"KN", "T", "KLbf", "Kozf"}},
        {0x31, 0x32, "KLbf", {"KN", "T", "KLbf", "Kozf"}},
        {0x31, 0x33, "Kozf", {"KN", "T", "KLbf", "Kozf"}},
        {0x32, 0x30, "32N", {"32N", "kgf", "32Lbf", "32ozf"}},
        {0x30, 0x34, "34", {"N", "kgf", "Lbf", "ozf"}},
        {0x31, 0x4A, "4A", {"KN", "T", "KLbf", "Kozf"}},
    };
    for (const Case& c : cases) {
        const UnitInfo u = decodeUnit(c.prefix, c.code);
        EXPECT_EQ(u.text, c.text);
        EXPECT_EQ(u.choices, c.choices) << c.text;
    }
}

TEST(Parameters, DecodesTheWholeBlock) {
    FrameBuilder f;
    f.model("AB1").sensor(500).set(12, {0x31, 0x31, 0x33});
    // numeric(offset, n, d) writes n with d decimals. For example, 1250 with 2 reads back as
    // "12.50", 20 with 1 as "2.0", and 2000 with 1 as "200.0".
    f.numeric(22, 1250, 2).numeric(30, 20, 1).numeric(38, 1, 0).numeric(46, 2, 0).numeric(54, 98, 1);
    f.numeric(62, 3, 0).numeric(70, 15, 0).numeric(78, 4, 0).numeric(94, 2000, 1);
    f.set(91, {0x30});
    const GaugeParameters p = decodeParameters(f.hex());
    EXPECT_EQ(p.modelText, "AB1-500");
    EXPECT_EQ(p.unit.text, "T");
    EXPECT_TRUE(p.kilo);
    EXPECT_EQ(p.decimals, "3");
    EXPECT_EQ(p.decimalCount, 3);
    EXPECT_EQ(p.sensorNumber, 500u);
    EXPECT_EQ(p.upLimit.text, "12.50");
    EXPECT_EQ(p.downLimit.text, "2.0");
    EXPECT_EQ(p.gravity.text, "9.8");
    EXPECT_DOUBLE_EQ(p.gravity.value, 9.8);
    EXPECT_EQ(p.cjsj.text, "3");
    EXPECT_EQ(p.zdgjsj.text, "15");
    EXPECT_EQ(p.area.text, "200.0");
    EXPECT_EQ(p.clqd, "YES");
    // The byte at 91 switches clqd between YES and NO, and the byte at 14 changes the decimals
    // text.
    f.set(91, {0x31});
    EXPECT_EQ(decodeParameters(f.hex()).clqd, "NO");
    f.set(14, {0x3B});
    EXPECT_EQ(decodeParameters(f.hex()).decimals, "0");
    // A sensor number of 0xFFFFFF appears as 16777215 in the model text.
    f.sensor(0xFFFFFF);
    EXPECT_EQ(decodeParameters(f.hex()).modelText, "AB1-16777215");
}

TEST(FrameTracker, WrongHeaderChangesNothingAndIdenticalFramesSkipTheParameterBlock) {
    FrameTracker tracker;
    // A frame of 512 '0' characters fails the header check, and the cache stays empty.
    EXPECT_FALSE(tracker.datasplit(std::string(512, '0')).accepted);
    EXPECT_TRUE(tracker.paramcache().empty());

    FrameBuilder f;
    f.numeric(22, 30, 0).live(121, true, 0x4E2).live(102, false, 0x500).set(118, {0x31});
    FrameUpdate first = tracker.datasplit(f.hex());
    ASSERT_TRUE(first.accepted);
    ASSERT_TRUE(first.parameters.has_value());
    // The cache holds the first 204 characters of the accepted frame.
    EXPECT_EQ(tracker.paramcache(), f.hex().substr(0, 204));
    EXPECT_EQ(first.readings.display.sign + first.readings.display.text, "-12.50");
    EXPECT_EQ(first.readings.peak.text, "12.80");
    EXPECT_TRUE(first.readings.zeroPermitted);

    f.live(121, false, 0x4E3).set(118, {0x30});
    // This frame changes only the live fields and the byte at 118, so the cached block counts as
    // unchanged and no parameters are reported.
    FrameUpdate second = tracker.datasplit(f.hex());
    EXPECT_TRUE(second.accepted);
    EXPECT_FALSE(second.parameters.has_value());
    EXPECT_EQ(second.readings.display.text, "12.51") << "decimals kept from the parameter block";
    EXPECT_FALSE(second.readings.zeroPermitted);

    FrameBuilder wrong = f;
    wrong.set(4, {0x01}).numeric(22, 99, 0);
    // A wrong byte at 4 rejects the frame. The cache keeps the earlier block instead of taking the
    // changed field at 22.
    EXPECT_FALSE(tracker.datasplit(wrong.hex()).accepted);
    EXPECT_EQ(tracker.paramcache(), f.hex().substr(0, 204));

    // A change in a byte the program does not interpret still counts as a new parameter block.
    f.set(100, {0x42});
    EXPECT_TRUE(tracker.datasplit(f.hex()).parameters.has_value());
    // After clearCache, the next frame reports parameters again even though nothing changed.
    tracker.clearCache();
    EXPECT_TRUE(tracker.datasplit(f.hex()).parameters.has_value());
}
