#pragma once

#include "force_profile.h"
#include "frame_codec.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace gaugesim {

// What the gauge holds in its parameter block when it starts.
struct GaugeSettings {
    std::string model = "GS1"; // three characters
    std::uint32_t sensor = 500;
    UnitBytes unit{};
    int decimals = 2;
    Numeric upLimit{4500, 1};
    Numeric downLimit{100, 1};
    Numeric gravity{980, 2};
    Numeric area{1000, 1}; // mm²
    // Further settings the gauge reports and takes back unchanged.
    Numeric gyz{500, 0};
    Numeric bjz{0, 0};
    Numeric cjsj{1, 0};
    Numeric zdgjsj{10, 0};
    Numeric jkms{0, 0};
    bool clqd = true;
    bool zeroPermitted = true;
};

using ParameterBlock = std::array<std::uint8_t, blockSize>;

// The first 127 bytes of the frame for these settings, readings left at zero.
ParameterBlock parameterBlock(const GaugeSettings& settings);

// The simulated gauge. Times are seconds on one clock chosen by the caller.
class Gauge {
public:
    // `negative` turns the profile's force around, as in a compression test.
    Gauge(const GaugeSettings& settings, ForceProfile profile, bool negative = false);

    // The frame for time t: the parameter block with the current peak, sample and display readings.
    Frame statusFrame(double t);
    // Takes the present force as the new zero and clears the peak, unless the gauge refuses zeroing.
    void zero(double t);
    // Takes bytes 0..126 as the new parameter block. Refused (false) when the length or header is wrong.
    bool applyParameterBlock(std::span<const std::uint8_t> block);

    void switchOff() { off_ = true; }
    void wake() { off_ = false; }
    bool isOff() const { return off_; }

    const ParameterBlock& block() const { return block_; }

private:
    double force(double t) const; // newtons, relative to the last zero
    void trackPeak(double t);

    ParameterBlock block_;
    ForceProfile profile_;
    double direction_;
    double zeroOffset_ = 0;
    double peak_ = 0;
    double trackedUntil_ = 0;
    bool off_ = false;
};

} // namespace gaugesim
