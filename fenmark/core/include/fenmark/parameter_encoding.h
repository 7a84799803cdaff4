#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenmark {

// Largest number of the five hex digits a numeric field holds.
inline constexpr std::uint32_t kMaxFieldDigits = 0xFFFFF;

// The 12 hex characters of a numeric field for a decimal text with "." as the point (an integer is
// written with one decimal), or nullopt when the field cannot hold it: not a plain non-negative decimal
// number, more than nine decimals, or more than 1048575 without the point.
std::optional<std::string> encodevalue(std::string_view text);

// A limit as typed by the user: "." or the system's separator as the point, blanks around it ignored.
// Returns the text with "." as the point when encodevalue can write it.
std::optional<std::string> normaliseDecimalText(std::string_view text, char systemSeparator);

// The unit code for a unit text of the unit list (compared in upper case), or nullopt for any other text.
std::optional<std::uint8_t> unitCode(std::string_view unitText);

// A decimal text of an area for the area write: up to 15 significant digits, no exponent, "." as point.
std::string decimalText(double value);

// The edited frame of the limits write: the reply with unit code and both limits replaced. A unit
// outside the code table keeps the gauge's unit byte. nullopt when a limit cannot be encoded.
std::optional<std::string> buildLimitsFrame(std::string_view reply, std::string_view unitText,
                                            std::string_view upLimit, std::string_view downLimit);

// The edited frame of the area write, or nullopt when the area cannot be encoded.
std::optional<std::string> buildAreaFrame(std::string_view reply, double areaMm2);

} // namespace fenmark
