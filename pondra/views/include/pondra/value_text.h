#pragma once

#include "pondra/measure_point.h"

#include <array>
#include <cstdint>
#include <string>

namespace pondra {

// The three cells of a grid row: "hh:mm:ss.t" (rounded to tenths, 60.0 s carried into the minute),
// the value with the record's decimals, and the unit text ("N/A" for codes other than 1 to 4).
std::array<std::string, 3> GridRowTexts(const CMeasurePoint& record);

// The state of a big value display and its text rule.
struct BigValue {
    std::int16_t mode = 3; // 1 whole number, 2 fixed digit count, 3 fixed decimals
    std::int16_t digits = 8;
    bool leadingZeros = false;
    std::int32_t wholeValue = 0;
    double value = 0;
    char decimalCharacter = '.';
    bool keepSeparator = true;
    std::int16_t decimals = 3;
    std::string unit;

    // The text shown; in mode 3 the stored value becomes the rounded one.
    std::string Text();
};

} // namespace pondra
