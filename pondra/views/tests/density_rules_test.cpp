/*
 * Checks the density arithmetic, the temperature spin with its water density table, the weight
 * fields that read a comma as decimal sign, and the report layout. A liquid density is (A - B)
 * divided by a sinker volume. A solid density is A / (A - B) times the water density at the spin
 * position. Both give no value when a weight is missing or B is not strictly between 0 and A.
 * Results print with a comma and five decimals.
 */
#include "pondra/density_rules.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace pondra;

TEST(DensityRules, LiquidDensityIsTheLossOfWeightPerSinkerVolume) {
    // The third argument picks the sinker volume; entry 0 is 10 cm³, so (32.5 - 22.5) / 10 = 1.
    EXPECT_EQ(DensityText(*LiquidDensity(32.5, 22.5, 0)), "1,00000");
    // Entry 1 is 100 cm³, so 10 / 100 = 0.1.
    EXPECT_EQ(DensityText(*LiquidDensity(32.5, 22.5, 1)), "0,10000");
    EXPECT_EQ(DensityText(*LiquidDensity(32.5, 22.5, 5)), "0,10000"); // every other entry is 100 cm³
    // (31.2345 - 23.3) / 10 = 0.79345
    EXPECT_EQ(DensityText(*LiquidDensity(31.2345, 23.3, 0)), "0,79345");
}

TEST(DensityRules, SolidDensityUsesTheWaterDensityAtTheTemperature) {
    struct Case {
        int position;
        const char* temperature;
        const char* density; // A = 20, B = 10: twice the water density
    };
    // A spin position p stands for 10 + p / 10 °C, from 0 (10,0) to 209 (30,9). -1 and 210 read as
    // the nearest limit.
    const Case cases[] = {
        {0, "10,0", "1,99946"},   {9, "10,9", "1,99928"},   {100, "20,0", "1,99646"},
        {107, "20,7", "1,99616"}, {200, "30,0", "1,99134"}, {209, "30,9", "1,99080"},
        {-1, "10,0", "1,99946"},  {210, "30,9", "1,99080"}, // the spin stays at its limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(TemperatureText(c.position), c.temperature);
        // At position 100, water is 0.99823, so 20 / (20 - 10) × 0.99823 = 1,99646.
        EXPECT_EQ(DensityText(*SolidDensity(20, 10, c.position)), c.density);
    }
    // 10 / (10 - 9) × 0.99823 = 9.9823, printed as 9,98230.
    EXPECT_EQ(DensityText(*SolidDensity(10, 9, 100)), "9,98230");
    EXPECT_DOUBLE_EQ(WaterDensity(100), 0.99823);
    EXPECT_DOUBLE_EQ(WaterDensity(209), 0.99540);
}

TEST(DensityRules, NoResultWithoutTwoWeightsOrWithBOutsideZeroToA) {
    struct Case {
        std::optional<double> a, b;
    };
    // The cases are: one weight missing, B equal to A (a zero divisor), B zero, B negative, B
    // above A.
    const Case cases[] = {{std::nullopt, 5}, {10, std::nullopt}, {10, 10}, {10, 0}, {10, -1}, {10, 12}};
    for (const Case& c : cases) {
        EXPECT_FALSE(LiquidDensity(c.a, c.b, 0));
        EXPECT_FALSE(SolidDensity(c.a, c.b, 100));
    }
}

TEST(DensityRules, WeightFieldsReadTheCommaAsDecimalPoint) {
    // Spaces around the number are dropped and a comma or point is the decimal sign. A lone comma
    // reads as 0, but empty or blank text gives no value.
    EXPECT_EQ(NumberFieldValue(" 12,5 "), 12.5);
    EXPECT_EQ(NumberFieldValue("+1,25"), 1.25);
    EXPECT_EQ(NumberFieldValue("-3"), -3);
    EXPECT_EQ(NumberFieldValue(","), 0);
    EXPECT_EQ(NumberFieldValue("45.678"), 45.678);
    EXPECT_EQ(NumberFieldDecimals("45.6789"), 4);
    EXPECT_EQ(NumberFieldDecimals("45"), 0);
    // WeightText writes at least three decimals: 45.6 with one decimal prints as 45,600.
    EXPECT_EQ(WeightText(45.6789, 4), "45,6789");
    EXPECT_EQ(WeightText(45.6, 1), "45,600");
    EXPECT_EQ(NumberFieldValue(""), std::nullopt);
    EXPECT_EQ(NumberFieldValue("   "), std::nullopt);
}

TEST(DensityRules, WeightFieldsTakeDigitsALeadingSignAndOneDecimalSign) {
    struct Case {
        const char* text;
        int start, length;
        char key;
        bool accepted;
    };
    // The rules: one decimal sign, comma or point, unless the selection covers the one there; a
    // sign only at the start and not before an existing sign unless it is selected; nothing typed
    // in front of a sign.
    const Case cases[] = {
        {"", 0, 0, '5', true},      {"12", 2, 0, ',', true},  {"12,5", 4, 0, ',', false},
        {"12,5", 1, 0, ',', false}, {"12", 2, 0, '.', true},  {"12.5", 4, 0, ',', false},
        {"12,5", 4, 0, '.', false}, {"1.5", 0, 3, ',', true}, {"", 0, 0, '-', true},
        {"", 0, 0, '+', true},      {"5", 1, 0, '-', false},  {"-5", 0, 0, '+', false},
        {"-5", 0, 1, '+', true},    {"1,5", 0, 3, ',', true}, {"12", 0, 0, 'a', false},
        {"12", 1, 0, ' ', false},   {"-5", 0, 0, '1', false}, // nothing before the sign
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberFieldAccepts(c.text, c.start, c.length, c.key), c.accepted)
            << '"' << c.text << "\" + '" << c.key << "' at " << c.start;
}

TEST(DensityRules, ReportPlacesEveryTextAtItsPosition) {
    DensityReportInput input;
    input.liquid = true;
    input.title = "Liquid";
    input.labels[0] = "A";
    input.labels[1] = "B";
    input.labels[2] = "V";
    input.labels[3] = "D";
    input.dateLabel = "Date";
    input.timeLabel = "Time";
    input.date = "13.12.2026";
    input.time = "10:11:12";
    input.inAir = 32.5;
    input.inLiquid = 22.5;
    input.thirdValue = "10";
    input.result = "1,00000";
    auto texts = DensityReport(input);
    // Finds the text placed at x, y, or an empty ReportText when none is there. Capturing texts by
    // reference lets it read the list rebuilt below.
    auto at = [&](int x, int y) {
        auto found = std::find_if(texts.begin(), texts.end(),
                                  [&](const ReportText& t) { return t.x == x && t.y == y; });
        return found == texts.end() ? ReportText{} : *found;
    };
    EXPECT_EQ(at(300, 200), (ReportText{300, 200, 50, true, false, "Liquid"}));
    // Weights print through WeightText, so 32.5 becomes 32,500.
    EXPECT_EQ(at(1000, 500), (ReportText{1000, 500, 40, false, true, "32,500"}));
    EXPECT_EQ(at(1000, 700).text, "22,500");
    EXPECT_EQ(at(1000, 900).text, "10");
    EXPECT_EQ(at(1000, 1100).text, "1,00000");
    // In liquid mode the third value's unit is cm with a raised 3 at 1080, 890.
    EXPECT_EQ(at(1010, 900).text, "cm");
    EXPECT_EQ(at(1080, 890), (ReportText{1080, 890, 30, false, false, "3"}));
    EXPECT_EQ(at(440, 1800).text, "13.12.2026");
    EXPECT_EQ(at(800, 1800).text, "10:11:12");
    EXPECT_EQ(texts.size(), 19u);

    input.liquid = false;
    texts = DensityReport(input);
    // The solid report puts °C there instead and drops that superscript, so it has one text fewer:
    // 18 instead of 19.
    EXPECT_EQ(at(1010, 900).text, "\u00B0C");
    EXPECT_EQ(at(1080, 890).text, ""); // only the density's superscript
    EXPECT_EQ(at(1105, 1090).text, "3");
    EXPECT_EQ(texts.size(), 18u);
}
