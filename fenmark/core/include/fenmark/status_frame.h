#pragma once

#include "status_frame_layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenmark {

// The gauge's 256-byte status frame as the 512 hex digits sendorder returns. Offsets are byte offsets,
// named in easyusb23xx/wire/status_frame_layout.h.
namespace frame = easyusb23xx::frame;

inline constexpr std::string_view kFrameHeader = "5500080800";
inline constexpr std::size_t kFrameHexLength = 2 * frame::frameSize;
// The settings bytes; their hex text is what the parameter cache compares.
inline constexpr std::size_t kParameterBlockHexLength = 2 * frame::settingsSize;

// Byte `offset` of the frame text, or nullopt when the text is too short or not hex there.
std::optional<std::uint8_t> frameByte(std::string_view hex, std::size_t offset);

bool hasStatusHeader(std::string_view hex);

struct NumericValue {
    std::string text; // with exactly the field's decimals
    double value = 0;
};

// A 6-byte numeric field: five digits in the low nibbles of bytes 0-4, the decimals in byte 5's.
// A decimals nibble A-F counts as no decimals.
NumericValue decodeNumericField(std::string_view hex, std::size_t offset, char decimalSeparator = '.');

struct LiveValue {
    std::string sign; // "-" or empty
    std::string text; // without the sign
    double value = 0; // signed
};

// A 6-byte live field: sign byte (0x2B marks a negative reading), then five digits in low nibbles.
LiveValue decodeLiveField(std::string_view hex, std::size_t offset, int decimals,
                          char decimalSeparator = '.');

struct UnitInfo {
    std::string prefix;                 // "K", empty, or the prefix byte's two hex digits
    std::string text;                   // the unit as shown
    std::array<std::string, 4> choices; // the unit list offered for editing, in order
};

UnitInfo decodeUnit(std::uint8_t prefixByte, std::uint8_t unitByte);

// The gauge's settings, decoded from the parameter block.
struct GaugeParameters {
    std::string modelName; // three characters
    std::string modelText; // model name, "-", sensor number
    UnitInfo unit;
    bool kilo = false;
    std::string decimals; // one digit
    int decimalCount = 0;
    std::uint32_t sensorNumber = 0;
    NumericValue upLimit, downLimit, gyz, bjz, gravity, cjsj, zdgjsj, jkms, area;
    std::string clqd; // "YES" or "NO"
};

GaugeParameters decodeParameters(std::string_view hex, char decimalSeparator = '.');

struct LiveReadings {
    LiveValue peak, sample, display;
    bool zeroPermitted = false;
};

LiveReadings decodeReadings(std::string_view hex, int decimals, char decimalSeparator = '.');

} // namespace fenmark
