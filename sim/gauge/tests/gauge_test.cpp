/*
 * Tests Gauge through the status frames it builds: where the settings fields sit, how peak and
 * zero behave, what a parameter-block write does, and the shapes of the force profiles. Readings
 * are decoded by reading(), the way the gauge program reads them, so each check is what a client
 * would see.
 */
#include "gauge.h"

#include <cmath>

#include <gtest/gtest.h>

namespace gaugesim {
namespace {

// A reading as the gauge program reads it: the sign byte 2B means negative, five low nibbles of digits.
double reading(const Frame& frame, std::size_t offset) {
    // The five low nibbles form a hex number that is scaled by the frame's decimals: nibbles
    // 0,0,0,1,5 with one decimal give 0x15 = 21, read as 2.1.
    std::uint32_t digits = 0;
    for (std::size_t i = 1; i <= 5; ++i)
        digits = (digits << 4) | (frame[offset + i] & 0xF);
    const double value = digits / std::pow(10.0, decimalsOf(frame[at::decimals]));
    return frame[offset] == 0x2B ? -value : value;
}

// Copies count bytes from offset, so a field can be compared with a vector literal.
std::vector<std::uint8_t> bytesAt(const Frame& frame, std::size_t offset, std::size_t count) {
    return {frame.begin() + static_cast<std::ptrdiff_t>(offset),
            frame.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

TEST(Gauge, FrameLayout) {
    GaugeSettings settings;
    settings.model = "AB1";
    settings.sensor = 0x0A0B0C;
    settings.unit = {0x31, 0x32};
    settings.decimals = 1;
    settings.upLimit = {125, 1};
    settings.downLimit = {20, 1};
    settings.gravity = {981, 2};
    settings.area = {5, 1};
    settings.clqd = false;
    Gauge gauge(settings, ForceProfile::hold(0));
    const Frame frame = gauge.statusFrame(1.0);
    EXPECT_EQ(bytesAt(frame, 0, 5), (std::vector<std::uint8_t>{0x55, 0x00, 0x08, 0x08, 0x00}));
    EXPECT_EQ(bytesAt(frame, 7, 3), (std::vector<std::uint8_t>{'A', 'B', '1'}));
    EXPECT_EQ(frame[12], 0x31);
    EXPECT_EQ(frame[13], 0x32);
    EXPECT_EQ(frame[14], 0x31);
    EXPECT_EQ(bytesAt(frame, 17, 3), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(bytesAt(frame, 22, 6), (std::vector<std::uint8_t>{0x30, 0x30, 0x30, 0x37, 0x3D, 0x31}));
    EXPECT_EQ(bytesAt(frame, 30, 6), (std::vector<std::uint8_t>{0x30, 0x30, 0x30, 0x31, 0x34, 0x31}));
    EXPECT_EQ(bytesAt(frame, 54, 6), (std::vector<std::uint8_t>{0x30, 0x30, 0x33, 0x3D, 0x35, 0x32}));
    EXPECT_EQ(frame[91], 0x31) << "the yes/no setting reads NO";
    EXPECT_EQ(bytesAt(frame, 94, 6), (std::vector<std::uint8_t>{0x30, 0x30, 0x30, 0x30, 0x35, 0x31}));
    EXPECT_EQ(frame[118], 0x31);
    // hold(0) gives no force, so every live field shows zero with the positive sign.
    for (const std::size_t live : {at::peak, at::sample, at::display})
        EXPECT_EQ(bytesAt(frame, live, 6), (std::vector<std::uint8_t>{0x2D, 0x30, 0x30, 0x30, 0x30, 0x30}));
    EXPECT_EQ(frame[255], 0);
}

TEST(Gauge, PeakIsTheLargestMagnitudeSinceTheLastZero) {
    // A 40 s sine of 100 N: its crest at 10 s falls between two polls and is still caught.
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative);
        const double sign = negative ? -1 : 1;
        Gauge gauge(GaugeSettings{}, ForceProfile::sine(100, 40), negative);
        // Force is 100·sin(2π·t/40): at 0.5 s that is 7.85, and at 18 s it is sin(0.9π)·100 =
        // 30.90. Peak still reads 100 at 18 s, so the crest at 10 s is caught even though no poll
        // falls on it.
        Frame frame = gauge.statusFrame(0.5);
        EXPECT_NEAR(reading(frame, at::display), sign * 7.85, 0.01);
        frame = gauge.statusFrame(18.0);
        EXPECT_NEAR(reading(frame, at::peak), sign * 100, 0.01);
        EXPECT_NEAR(reading(frame, at::display), sign * 30.90, 0.01);
        EXPECT_EQ(reading(frame, at::sample), reading(frame, at::display));

        // Zero takes 30.90 as the new nothing. At 30 s the force is -100, which reads as -130.90
        // from that zero, the largest magnitude since the zero.
        gauge.zero(18.0);
        frame = gauge.statusFrame(18.0);
        EXPECT_EQ(reading(frame, at::peak), 0);
        // Measured from the new zero, the trough at 30 s is the largest force, and keeps its sign.
        frame = gauge.statusFrame(35.0);
        EXPECT_NEAR(reading(frame, at::peak), sign * -130.90, 0.01);
    }
}

TEST(Gauge, ZeroTakesThePresentForceAsNothing) {
    Gauge gauge(GaugeSettings{}, ForceProfile::hold(50));
    // hold(50) reads 50 until zero, then 0. With zeroPermitted false the zero command changes
    // nothing.
    EXPECT_EQ(reading(gauge.statusFrame(1), at::display), 50);
    gauge.zero(2);
    const Frame frame = gauge.statusFrame(3);
    EXPECT_EQ(reading(frame, at::display), 0);
    EXPECT_EQ(reading(frame, at::peak), 0);

    GaugeSettings refusing;
    refusing.zeroPermitted = false;
    Gauge stubborn(refusing, ForceProfile::hold(50));
    stubborn.zero(2);
    EXPECT_EQ(reading(stubborn.statusFrame(3), at::display), 50);
}

TEST(Gauge, ParameterBlockWriteChangesUnitLimitsAndReadings) {
    Gauge gauge(GaugeSettings{}, ForceProfile::hold(98.0665));
    Frame frame = gauge.statusFrame(1);
    // Default two decimals: 98.0665 N shows as 98.07.
    EXPECT_EQ(reading(frame, at::display), 98.07);

    // The block is the first blockSize bytes of a status frame, so a frame that is read and then
    // edited makes a valid write.
    std::vector<std::uint8_t> block(frame.begin(), frame.begin() + blockSize);
    block[at::unitCode] = 0x31; // kgf
    const Field upLimit{0x30, 0x30, 0x30, 0x37, 0x3D, 0x31};
    std::copy(upLimit.begin(), upLimit.end(), block.begin() + at::upLimit);
    ASSERT_TRUE(gauge.applyParameterBlock(block));
    frame = gauge.statusFrame(2);
    EXPECT_EQ(frame[at::unitCode], 0x31);
    EXPECT_EQ(bytesAt(frame, at::upLimit, 6), std::vector<std::uint8_t>(upLimit.begin(), upLimit.end()));
    EXPECT_EQ(reading(frame, at::display), 10.00) << "98.0665 N is 10 kgf";

    // Wrong length or header leaves the gauge as it was.
    block[at::unitCode] = 0x32;
    EXPECT_FALSE(gauge.applyParameterBlock(std::span(block).first(126)));
    block[0] = 0x54;
    EXPECT_FALSE(gauge.applyParameterBlock(block));
    EXPECT_EQ(gauge.statusFrame(3)[at::unitCode], 0x31);
}

TEST(Gauge, TensileTestRisesToABreakAndRests) {
    // The tolerances allow for a small rest force, and the last check shows the cycle repeating
    // after the 20 s period.
    const auto profile = ForceProfile::tensile(400, 20);
    EXPECT_NEAR(profile.at(1.0), 0, 1.0);                        // resting before the pull
    EXPECT_GT(profile.at(6.0), profile.at(4.0));                 // rising
    EXPECT_GT(profile.at(15.9), 350);                            // just before the break
    EXPECT_NEAR(profile.at(17.0), 0, 1.0);                       // broken
    EXPECT_NEAR(profile.at(26.0), profile.at(6.0), 400 * 0.005); // the next specimen
}

TEST(Gauge, CsvProfile) {
    // Times are interpolated linearly, giving -20 at both 1 s and 3 s, while "#" comments and
    // blank lines are skipped. The query 4.1 + 1 lands one second into a repeat that starts 4.1 s
    // after the first point.
    const auto table = ForceProfile::fromTable("0,0\n2,-40 # push\n\n4,0\n");
    ASSERT_TRUE(table);
    EXPECT_DOUBLE_EQ(table->at(1), -20);
    EXPECT_DOUBLE_EQ(table->at(3), -20);
    EXPECT_NEAR(table->at(4.1 + 1), -20, 1e-6) << "repeats after the last point";

    const auto perTenth = ForceProfile::fromTable("1\n2\n3\n");
    ASSERT_TRUE(perTenth);
    // One value per 0.1 s puts 2 at 0.1 s and 3 at 0.2 s, so 0.15 s lies halfway, at 2.5.
    EXPECT_NEAR(perTenth->at(0.15), 2.5, 1e-9);

    std::string error;
    // A time that does not rise is refused, with its line named; non-numbers and a table with no
    // points are refused as well.
    EXPECT_FALSE(ForceProfile::fromTable("0,1\n0,2\n", &error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_FALSE(ForceProfile::fromTable("0,x\n"));
    EXPECT_FALSE(ForceProfile::fromTable("# nothing\n"));
}

} // namespace
} // namespace gaugesim
