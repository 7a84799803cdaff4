#pragma once

// The gauge's status frame: where each field sits and how numbers are written into it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gaugesim {

inline constexpr std::size_t frameSize = 256;
// A parameter write sends the frame's first 127 bytes back.
inline constexpr std::size_t blockSize = 127;
using Frame = std::array<std::uint8_t, frameSize>;
using Field = std::array<std::uint8_t, 6>;

inline constexpr std::array<std::uint8_t, 5> frameHeader{0x55, 0x00, 0x08, 0x08, 0x00};

// Byte offsets in the frame.
namespace at {
inline constexpr std::size_t header = 0;
inline constexpr std::size_t model = 7; // three characters
inline constexpr std::size_t unitPrefix = 12;
inline constexpr std::size_t unitCode = 13;
inline constexpr std::size_t decimals = 14;
inline constexpr std::size_t sensor = 17; // 24 bits, most significant byte first
inline constexpr std::size_t upLimit = 22;
inline constexpr std::size_t downLimit = 30;
inline constexpr std::size_t gyz = 38;
inline constexpr std::size_t bjz = 46;
inline constexpr std::size_t gravity = 54;
inline constexpr std::size_t cjsj = 62;   // seconds
inline constexpr std::size_t zdgjsj = 70; // minutes
inline constexpr std::size_t jkms = 78;
inline constexpr std::size_t clqdFlag = 91; // 0x30 means yes
inline constexpr std::size_t area = 94;     // mm²
inline constexpr std::size_t peak = 102;
inline constexpr std::size_t sample = 110;
inline constexpr std::size_t zeroPermitted = 118; // 0x31 when the gauge accepts the zero command
inline constexpr std::size_t display = 121;
} // namespace at

inline constexpr std::uint8_t negativeSign = 0x2B; // the gauge marks a negative reading with '+'
inline constexpr std::uint8_t positiveSign = 0x2D;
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
