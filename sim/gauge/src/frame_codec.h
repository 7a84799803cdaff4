#pragma once

// The gauge's status frame: where each field sits and how numbers are written into it.

#include "status_frame_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gaugesim {

// Byte offsets and marker bytes of the frame, shared with Fenmark's decoder.
namespace at = easyusb23xx::frame;

inline constexpr std::size_t frameSize = at::frameSize;
inline constexpr std::size_t blockSize = at::writeBackSize;
using Frame = std::array<std::uint8_t, frameSize>;
using Field = std::array<std::uint8_t, at::fieldSize>;

inline constexpr auto frameHeader = at::header;
inline constexpr std::uint8_t negativeSign = at::negativeSign;
inline constexpr std::uint8_t positiveSign = at::positiveSign;
// Five hexadecimal digits are all a field holds.
inline constexpr std::uint32_t maxDigits = 0xFFFFF;

// A settings number as the gauge keeps it: digits / 10^decimals.
struct Numeric {
    std::uint32_t digits = 0;
    int decimals = 0;
    bool operator==(const Numeric&) const = default;
    double value() const;
};

// "12.50" -> 1250 with 2 decimals, "5" -> 5 with 0 decimals. Nothing for negative numbers, more than nine
// decimals, more than five hexadecimal digits or text that is not a plain decimal number.
std::optional<Numeric> numericFromText(std::string_view text);

// Each digit in the low nibble of a byte whose high nibble is 3, the decimals in the last byte.
Field encodeNumeric(Numeric number);
// The decimals nibble A-F counts as no decimals.
Numeric decodeNumeric(std::span<const std::uint8_t, 6> field);

// A reading: the sign byte, then its magnitude in units of the last decimal as five digits. Magnitudes
// beyond five digits are held at the largest one.
Field encodeLive(double value, int decimals);

// The decimals setting of byte 14; a nibble above 9 counts as none.
int decimalsOf(std::uint8_t decimalsByte);

struct UnitBytes {
    std::uint8_t prefix = 0x30;
    std::uint8_t code = 0x30;
    bool operator==(const UnitBytes&) const = default;
};

// N, kgf, Lbf, ozf, KN, T, KLbf, Kozf (any letter case).
std::optional<UnitBytes> unitFromText(std::string_view text);
// How many newtons one unit of the gauge's display is; prefixes and codes the gauge does not know count
// as newtons.
double newtonsPerUnit(UnitBytes unit);

} // namespace gaugesim
