#include "pondra/reply_parser.h"

#include <gtest/gtest.h>

using namespace pondra;

namespace {

struct ParseCase {
    const char* name;
    std::string reply;
    const char* device;
    bool single; // ParseSeriesSingle, else ParseSeriesPeriodic
    std::optional<Reading> expected;
};

class SeriesParsing : public ::testing::TestWithParam<ParseCase> {};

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
    EXPECT_EQ(ParseTransfer("112.34", "RV-100K"), (Reading{"12.34", 0, "kN"}));
    EXPECT_EQ(ParseTransfer("0 1.5", "RV-100k"), (Reading{"-1.5", 0, "kN"}));
    EXPECT_EQ(ParseTransfer("1 .25", "NV-ZE"), (Reading{"0.25", 0, "HA"}));
    EXPECT_EQ(ParseTransfer("112.34", "RV-300K"), std::nullopt);
    EXPECT_EQ(ParseTransfer("", "NV-ZE"), std::nullopt);
}

TEST(ReplyParser, UnitCodesAndCarriageReturnCut) {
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
    EXPECT_FALSE(AcceptReading({"100000", 0, "HA"}, true));
    auto below = AcceptReading({"99999.99", 2, "HA"}, true);
    ASSERT_TRUE(below);
    EXPECT_DOUBLE_EQ(below->value, 99999.99);
    EXPECT_EQ(below->unit, 2);
    EXPECT_EQ(below->decimals, 2);

    EXPECT_FALSE(AcceptReading({"1.00", 2, ""}, true));
    auto kept = AcceptReading({"1.00", 2, ""}, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->unit, 0);

    EXPECT_DOUBLE_EQ(AcceptReading({"-1.50", 2, "HA"}, true)->value, -1.5);
    // Noise in the value field is no reading of zero.
    for (const char* noise : {"", " .  ", "ab\x7f!", "-"})
        EXPECT_FALSE(AcceptReading({noise, 0, "HA"}, true)) << noise;
    EXPECT_DOUBLE_EQ(AcceptReading({"  0.00", 2, "HA"}, true)->value, 0.0);
    EXPECT_DOUBLE_EQ(TextToDouble("0."), 0.0);
    EXPECT_DOUBLE_EQ(TextToDouble("  12.5kg"), 12.5);
    EXPECT_DOUBLE_EQ(TextToDouble("."), 0.0);
}

TEST(SerialReplyAssembler, FramesSevenCharactersForNvDevicesOnly) {
    SerialReplyAssembler assembler;
    std::optional<std::string> reply;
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
    series.Feed(0x0F, "NV-ZE", true);
    EXPECT_TRUE(series.Buffer().empty());
    SerialReplyAssembler transfer;
    transfer.Feed(0x0F, "NV-ZE", false);
    EXPECT_EQ(transfer.Buffer().size(), 1u);
}

TEST(SerialReplyAssembler, CarriageReturnLedBufferSwallows178Bytes) {
    SerialReplyAssembler assembler;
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
