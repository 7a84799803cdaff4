/*
 * Checks how instrument replies become readings. It covers series parsing per device (the
 * sign-first NV-ZE form and the STX frame of QT-6000), transfer parsing for RV and NV-ZE models,
 * unit codes, and acceptance with the unit check and value limit. It also covers the whole-number
 * check and SerialReplyAssembler, which frames seven-character NV replies and swallows a burst
 * that starts with CR.
 */
#include "pondra/reply_parser.h"

#include <gtest/gtest.h>

using namespace pondra;

namespace {

// `name` becomes the suffix of each test name through CaseName. An empty `expected` means the
// reply gives no reading.
struct ParseCase {
    const char* name;
    std::string reply;
    const char* device;
    bool single; // ParseSeriesSingle, else ParseSeriesPeriodic
    std::optional<Reading> expected;
};

class SeriesParsing : public ::testing::TestWithParam<ParseCase> {};

// The STX control byte that opens a QT-6000 frame.
const std::string kStx = "\x02";

std::string CaseName(const ::testing::TestParamInfo<ParseCase>& param) {
    return param.param.name;
}

} // namespace

TEST_P(SeriesParsing, GivesValueDecimalsAndUnit) {
    const ParseCase& c = GetParam();
    auto reading = c.single ? ParseSeriesSingle(c.reply, c.device) : ParseSeriesPeriodic(c.reply, c.device);
    EXPECT_EQ(reading, c.expected);
}

// In the NV form the first character is the sign, '1' positive and '0' negative, e.g. "001.50"
// gives "-1.50". The rest is the value with leading blanks dropped, and all blanks and zeros give
// "0.". In the STX cases "GS 51" gives kg and negative, "GS 60" gives lb, and "GS 70" gives no
// unit; the digits get two decimals, e.g. "12345" gives "123.45".
INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesParsing,
    ::testing::Values(
        ParseCase{"NvSingle", "112.34", "NV-ZE", true, Reading{"12.34", 2, "HA"}},
        ParseCase{"NvPeriodic", "112.34", "NV-ZE", false, Reading{"12.34", 2, "HA"}},
        // The decimals are the digits sent after the point, wherever the point stands.
        ParseCase{"NvSingleSixDigitField", "1112.72", "NV-ZE", true, Reading{"112.72", 2, "HA"}},
        ParseCase{"NvPeriodicOneDecimal", "1 113.8", "NV-ZE", false, Reading{"113.8", 1, "HA"}},
        ParseCase{"NvWholeNumber", "1  1138", "NV-ZE", true, Reading{"1138", 0, "HA"}},
        ParseCase{"NegativeSign", "001.50", "NV-ZE", true, Reading{"-1.50", 2, "HA"}},
        ParseCase{"LeadingBlankAndZero", "1 0.00", "NV-ZE", true, Reading{"0.00", 2, "HA"}},
        ParseCase{"OnlyBlanksAndZeros", "1 0000", "NV-ZE", false, Reading{"0.", 0, "HA"}},
        ParseCase{"OtherNvName", "112.34", "NV-10", true, std::nullopt},
        ParseCase{"RvNotReadBySeries", "112.34", "RV-100K", false, std::nullopt},
        ParseCase{"Empty", "", "NV-ZE", true, std::nullopt},
        ParseCase{"TooShortPeriodic", "1", "NV-ZE", false, std::nullopt},
        ParseCase{"StxNegativeKg", kStx + "GS 51    12345", "QT-6000", true, Reading{"-123.45", 2, "kg"}},
        ParseCase{"StxLbPositive", kStx + "GS 60      0" + "50", "QT-6000", true, Reading{"0.50", 2, "lb"}},
        ParseCase{"StxUnknownUnit", kStx + "GS 70      1" + "00", "QT-6000", true, Reading{"1.00", 2, ""}},
        ParseCase{"StxWithoutStx", "xGS 50     100", "QT-6000", true, std::nullopt},
        ParseCase{"QtPeriodic", kStx + "GS 50     100", "QT-6000", false, std::nullopt}),
    CaseName);

TEST(ReplyParser, TransferReadsRvModelsInBothCasesAndNvZe) {
    // RV-100K is read in either case of 'k' and RV-300K is not. Transfer readings carry 0
    // decimals, with unit kN for RV and HA for NV-ZE.
    EXPECT_EQ(ParseTransfer("112.34", "RV-100K"), (Reading{"12.34", 0, "kN"}));
    EXPECT_EQ(ParseTransfer("0 1.5", "RV-100k"), (Reading{"-1.5", 0, "kN"}));
    EXPECT_EQ(ParseTransfer("1 .25", "NV-ZE"), (Reading{"0.25", 0, "HA"}));
    EXPECT_EQ(ParseTransfer("112.34", "RV-300K"), std::nullopt);
    EXPECT_EQ(ParseTransfer("", "NV-ZE"), std::nullopt);
}

// Both links' reply forms: TCP/IP "sign + six places" (CR LF cut off before parsing) and the serial
// frame "sign + five places + CR". The typed value is the whole field, the one a series stores.
TEST(ReplyParser, TransferTakesTheWholeValueFieldOnBothLinks) {
    struct Case {
        std::string reply;
        const char* device;
        const char* value;
    };
    // At most six characters follow the sign, and a line end stops the field earlier. Characters
    // are counted whole, not by bytes: "1", then five x, then two three-byte characters keeps the
    // five x and the first whole character.
    const Case cases[] = {
        {CutAtCarriageReturn("1131.59\r\n"), "NV-ZE", "131.59"},
        {CutAtCarriageReturn("1136.77\r\n"), "NV-ZE", "136.77"},
        {CutAtCarriageReturn("1 12.50\r\n"), "NV-ZE", "12.50"},
        {CutAtCarriageReturn("0 1.500\r\n"), "RV-100K", "-1.500"},
        {CutAtCarriageReturn("1999999\r\n"), "RV-2000k", "999999"},
        {"112.34\r", "NV-ZE", "12.34"},
        {"1 0.25\r", "NV-ZE", "0.25"},
        {"099.99\r", "RV-10K", "-99.99"},
        {"11234567", "NV-ZE", "123456"}, // more than the field: six places at most
        {"112\n34", "NV-ZE", "12"},      // a line end ends the field
        // Characters of several bytes count once and stay whole.
        {"1\xC2\xB5\xC2\xB0", "NV-ZE", "\xC2\xB5\xC2\xB0"},
        {"1g/cm\xC2\xB3", "NV-ZE", "g/cm\xC2\xB3"},
        {"1\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "NV-ZE", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"},
        {"1" + std::string(7, 'x') + "\xE4\xB8\xAD", "NV-ZE", "xxxxxx"},
        {"1xxxxx\xE4\xB8\xAD\xE6\x96\x87", "NV-ZE", "xxxxx\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        std::optional<Reading> reading = ParseTransfer(c.reply, c.device);
        ASSERT_TRUE(reading) << c.reply;
        EXPECT_EQ(reading->valueText, c.value) << c.reply;
    }
    // The same TCP/IP reply read by a series gives the same digits.
    for (const char* received : {"1131.59\r\n", "1136.77\r\n", "0 1.50\r\n", "1   .25\r\n"}) {
        const std::string reply = CutAtCarriageReturn(received);
        ASSERT_TRUE(ParseSeriesSingle(reply, "NV-ZE")) << received;
        EXPECT_EQ(ParseTransfer(reply, "NV-ZE")->valueText, ParseSeriesSingle(reply, "NV-ZE")->valueText)
            << received;
    }
}

TEST(ReplyParser, UnitCodesAndCarriageReturnCut) {
    // Unit codes: empty 0, kg 1, HA 2, lb 3, kN 4. An unknown unit such as "g" also gives 0.
    EXPECT_EQ(UnitCode(""), 0);
    EXPECT_EQ(UnitCode("kg"), 1);
    EXPECT_EQ(UnitCode("HA"), 2);
    EXPECT_EQ(UnitCode("lb"), 3);
    EXPECT_EQ(UnitCode("kN"), 4);
    EXPECT_EQ(UnitCode("g"), 0);
    EXPECT_EQ(UnitText(4), "kN");
    EXPECT_EQ(CutAtCarriageReturn("112.34\r\n"), "112.34");
}

TEST(ReplyParser, AcceptReadingAppliesUnitCheckAndLimit) {
    // 100000 is refused and 99999.99 is accepted, so the limit lies between them. The value is
    // parsed to a double, and the unit code and decimals are carried along.
    EXPECT_FALSE(AcceptReading({"100000", 0, "HA"}, true));
    auto below = AcceptReading({"99999.99", 2, "HA"}, true);
    ASSERT_TRUE(below);
    EXPECT_DOUBLE_EQ(below->value, 99999.99);
    EXPECT_EQ(below->unit, 2);
    EXPECT_EQ(below->decimals, 2);

    // With the unit check on, an empty unit is refused; with it off, the reading is kept with unit
    // code 0.
    EXPECT_FALSE(AcceptReading({"1.00", 2, ""}, true));
    auto kept = AcceptReading({"1.00", 2, ""}, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->unit, 0);

    EXPECT_DOUBLE_EQ(AcceptReading({"-1.50", 2, "HA"}, true)->value, -1.5);
    // Noise in the value field is no reading of zero.
    for (const char* noise : {"", " .  ", "ab\x7f!", "-"})
        EXPECT_FALSE(AcceptReading({noise, 0, "HA"}, true)) << noise;
    EXPECT_DOUBLE_EQ(AcceptReading({"  0.00", 2, "HA"}, true)->value, 0.0);
    // TextToDouble is lenient where WholeValue is not: it reads the leading number of "  12.5kg"
    // and gives 0 for ".".
    EXPECT_DOUBLE_EQ(TextToDouble("0."), 0.0);
    EXPECT_DOUBLE_EQ(TextToDouble("  12.5kg"), 12.5);
    EXPECT_DOUBLE_EQ(TextToDouble("."), 0.0);
}

// A reply is a reading only when its value field is a number from end to end: garbage from a TCP
// instrument was once stored as 0 on every request.
TEST(ReplyParser, OnlyAWholeNumberIsAReading) {
    // Exponents, inf, a second point and letters all fail, whether at the parse step or at the
    // acceptance step.
    for (const char* reply : {"+X9Y  \r\n", "+A1B2C3D\r\n", "1 1e3\r\n", "1inf  \r\n", "11.2.3\r\n"}) {
        const auto reading = ParseSeriesSingle(CutAtCarriageReturn(reply), "NV-ZE");
        EXPECT_FALSE(reading && AcceptReading(*reading, true))
            << reply << " -> " << (reading ? reading->valueText : "");
    }
    // WholeValue allows blanks around the number (" 7 ") but not inside it ("1 2"). A lone sign, a
    // doubled sign, hex and nan give no value, while "0." and ".25" are numbers.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.34", 12.34}, {"-1.50", -1.5}, {"0.", 0.0}, {".25", 0.25}, {" 7 ", 7.0},
        {"X9Y", {}},      {"9Y", {}},      {"1e3", {}}, {"inf", {}},   {"nan", {}},
        {"1.2.3", {}},    {"--1", {}},     {"+", {}},   {"1 2", {}},   {"0x10", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeValue(c.text), c.value) << c.text;
}

TEST(SerialReplyAssembler, FramesSevenCharactersForNvDevicesOnly) {
    SerialReplyAssembler assembler;
    std::optional<std::string> reply;
    // Bytes go in one at a time in series mode (third argument true). The seventh byte completes
    // the reply and empties the buffer.
    for (char c : std::string("1 12.34"))
        reply = assembler.Feed(static_cast<unsigned char>(c), "NV-ZE", true);
    EXPECT_EQ(reply, "1 12.34");
    EXPECT_TRUE(assembler.Buffer().empty());

    for (char c : std::string("1 12.34"))
        EXPECT_FALSE(assembler.Feed(static_cast<unsigned char>(c), "QT-6000", true));
    EXPECT_TRUE(assembler.Buffer().empty());
}

TEST(SerialReplyAssembler, ShiftInIsIgnoredOnlyWhenAsked) {
    SerialReplyAssembler series;
    // Shift-in (0x0F) is dropped in series mode and kept in transfer mode.
    series.Feed(0x0F, "NV-ZE", true);
    EXPECT_TRUE(series.Buffer().empty());
    SerialReplyAssembler transfer;
    transfer.Feed(0x0F, "NV-ZE", false);
    EXPECT_EQ(transfer.Buffer().size(), 1u);
}

TEST(SerialReplyAssembler, CarriageReturnLedBufferSwallows178Bytes) {
    SerialReplyAssembler assembler;
    // A leading CR starts the discard. It swallows 178 bytes counting the CR, ends without giving
    // a reply and leaves the buffer empty, so the next seven bytes frame normally.
    assembler.Feed('\r', "NV-ZE", true);
    EXPECT_TRUE(assembler.Discarding());
    int completed = 0;
    for (int i = 1; i < 178; ++i)
        completed += assembler.Feed('1', "NV-ZE", true).has_value();
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(assembler.Discarding());
    EXPECT_TRUE(assembler.Buffer().empty());
    std::optional<std::string> reply;
    for (char c : std::string("1 12.34"))
        reply = assembler.Feed(static_cast<unsigned char>(c), "NV-ZE", true);
    EXPECT_EQ(reply, "1 12.34");
}
