#pragma once

// Where each field sits in the gauge's 256-byte status frame (channel 2) and in the parameter block
// written back on channel 3. Offsets are byte offsets from the start of the frame. Fenmark decodes the
// frame from the 512 hex digits its transfer layer hands over (byte n is hex digits 2n, 2n+1); the gauge
// simulator builds it. The layout is the gauge's, so both take it from here; each still writes its own
// encoder or decoder, so a fault in either one's field code shows up in their tests against each other.
//
// Numeric settings fields are 6 bytes: five hexadecimal digits in the low nibbles of bytes 0-4 (high
// nibble 3), the number of decimals in the low nibble of byte 5 (a nibble above 9 counts as none).
// Live readings are 6 bytes: a sign byte, then five digits in low nibbles; the decimals are those of
// byte `decimals`.

#include <array>
#include <cstddef>
#include <cstdint>

namespace easyusb23xx::frame {

inline constexpr std::size_t frameSize = 256;
// A parameter write sends the frame's first 127 bytes back, header included.
inline constexpr std::size_t writeBackSize = 127;
// Bytes 0-101 hold the settings: when they change, the parameters are decoded again.
inline constexpr std::size_t settingsSize = 102;
inline constexpr std::size_t fieldSize = 6;

inline constexpr std::array<std::uint8_t, 5> header{0x55, 0x00, 0x08, 0x08, 0x00};

inline constexpr std::size_t model = 7;       // three characters
inline constexpr std::size_t unitPrefix = 12; // 0x30 none, 0x31 kilo
inline constexpr std::size_t unitCode = 13;   // 0x30 N, 0x31 kgf (T with kilo), 0x32 Lbf, 0x33 ozf
inline constexpr std::size_t decimals = 14;   // low nibble
inline constexpr std::size_t sensor = 17;     // 24 bits, most significant byte first
inline constexpr std::size_t upLimit = 22;
inline constexpr std::size_t downLimit = 30;
inline constexpr std::size_t gyz = 38;
inline constexpr std::size_t bjz = 46;
inline constexpr std::size_t gravity = 54;
inline constexpr std::size_t cjsj = 62;   // seconds
inline constexpr std::size_t zdgjsj = 70; // minutes
inline constexpr std::size_t jkms = 78;
// A numeric field of which only the decimals byte counts: 0x30 there means yes.
inline constexpr std::size_t clqdField = 86;
inline constexpr std::size_t clqdFlag = clqdField + 5;
inline constexpr std::size_t area = 94; // mm²
inline constexpr std::size_t peak = 102;
inline constexpr std::size_t sample = 110;
inline constexpr std::size_t zeroPermitted = 118; // 0x31 when the gauge accepts the zero command
inline constexpr std::size_t display = 121;

inline constexpr std::uint8_t kiloPrefix = 0x31;
inline constexpr std::uint8_t clqdYes = 0x30;
inline constexpr std::uint8_t zeroAllowed = 0x31;
inline constexpr std::uint8_t negativeSign = 0x2B; // the gauge marks a negative reading with '+'
inline constexpr std::uint8_t positiveSign = 0x2D;

} // namespace easyusb23xx::frame
