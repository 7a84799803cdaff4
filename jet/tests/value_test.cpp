/*
 * Checks the value types against fixed expectations: Decimal parsing, rescaling to a column scale
 * and conversion to and from double, the OLE day-count calendar behind DateTime, and the text
 * forms toText and Guid::toString give cells for export.
 */
#include "jet/value.h"

#include <gtest/gtest.h>

TEST(JetValues, DecimalTextRoundTripsAndRescales) {
    struct Case {
        const char* text;
        int scale;
        const char* stored;
    };
    for (const Case& c : {Case{"12.5", 11, "12.50000000000"}, Case{"-0.001", 12, "-0.001000000000"},
                          Case{"0", 3, "0.000"}, Case{"-0", 2, "0.00"}, Case{"7", 0, "7"},
                          Case{"9999999999999999999999999999", 0, "9999999999999999999999999999"}}) {
        const auto d = jet::Decimal::parse(c.text);
        ASSERT_TRUE(d) << c.text;
        const auto r = d->rescaled(c.scale);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->toString(), c.stored);
    }
    EXPECT_FALSE(jet::Decimal::parse("1e5"));
    EXPECT_FALSE(jet::Decimal::parse("12.3.4"));
    EXPECT_FALSE(jet::Decimal::parse("99999999999999999999999999999")); // 29 digits
    EXPECT_FALSE(jet::Decimal::parse("1.25")->rescaled(1));             // would lose a digit
    EXPECT_EQ(jet::Decimal::fromDouble(0.1, 12)->toString(), "0.100000000000");
    // fromDouble rounds to the given scale: the 5 in the thirteenth place raises the twelfth, so
    // -2.0000000000005 becomes -2.000000000001.
    EXPECT_EQ(jet::Decimal::fromDouble(-2.0000000000005, 12)->toString(), "-2.000000000001");
    EXPECT_DOUBLE_EQ(jet::Decimal::parse("-1110.554")->toDouble(), -1110.554);
}

TEST(JetValues, DateTimeKeepsTheOleCalendar) {
    EXPECT_EQ(jet::DateTime{0}.toIso(), "1899-12-30T00:00:00");
    EXPECT_EQ(jet::DateTime{-1.25}.toIso(), "1899-12-29T06:00:00"); // the fraction counts forward
    // The whole part of -1.25 picks the date (day -1, 1899-12-29) and the fraction's magnitude
    // 0.25 adds six hours, so 06:00 on that date maps back to -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(jet::DateTime::fromCivil(1899, 12, 29, 6).days, -1.25);
    const auto d = jet::DateTime::fromCivil(2003, 11, 22, 22, 42, 58);
    EXPECT_EQ(d.toIso(), "2003-11-22T22:42:58");
    EXPECT_EQ(jet::DateTime::parseIso("2003-11-22T22:42:58")->toIso(), d.toIso());
    EXPECT_EQ(jet::DateTime::parseIso("2024-02-29")->toIso(), "2024-02-29T00:00:00");
    EXPECT_FALSE(jet::DateTime::parseIso("2024-13-01"));
}

TEST(JetValues, TextFormsForExport) {
    EXPECT_EQ(jet::toText(jet::Value{}), "");
    // Money holds four implied decimal places: -62300 is -6.2300.
    EXPECT_EQ(jet::toText(jet::Money{-62300}), "-6.2300");
    EXPECT_EQ(jet::toText(jet::Bytes{0x00, 0xAB}), "00AB");
    EXPECT_EQ(jet::toText(2.5), "2.5");
    jet::Guid g;
    for (std::size_t i = 0; i < 16; ++i)
        g.bytes[i] = std::uint8_t(i);
    // The first three groups print their bytes reversed (a 4-, a 2- and a 2-byte field) and the
    // last eight bytes print in order, upper case.
    EXPECT_EQ(g.toString(), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
}
