#pragma once

#include <cstdint>

namespace pondra {

// One reading of a series: seconds since the series' first connection, the value, its unit code and the
// digits after the point to show.
struct CMeasurePoint {
    static constexpr const char* kClassName = "CMeasurePoint";
    static constexpr std::uint16_t kSchema = 1;

    double time = 0;
    double value = 0;
    std::int16_t unit = 0;
    std::int16_t decimals = 0;

    bool operator==(const CMeasurePoint&) const = default;
};

} // namespace pondra
