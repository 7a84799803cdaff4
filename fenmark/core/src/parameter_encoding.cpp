/*
 * Turns user-entered decimals into hex frame fields padded to 12 characters and splices them into
 * a received frame text for the limits and area writes. encodevalue does the encoding, while
 * normaliseDecimalText and decimalText prepare text for it. buildLimitsFrame and buildAreaFrame
 * copy the frame text and replace fields at the byte offsets from frame. Each builder returns
 * nullopt rather than a partial frame when a value will not encode or the frame text is too short.
 */
#include "fenmark/parameter_encoding.h"

#include "fenmark/status_frame.h"
#include "suite/hex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace fenmark {
namespace {

bool allDigits(std::string_view s) {
    // True for an empty view as well, which is why encodevalue separately rejects a number with no
    // digits at all.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Hex characters of the field for byte offset `offset`, to splice into a frame text.
constexpr std::size_t hexPos(std::size_t offset) {
    return 2 * offset;
}

} // namespace

// The digits without the point form one integer n, and each hex digit of n becomes a byte 0x3
// followed by that digit. A byte 0x3 followed by the number of decimals comes last, and "30" bytes
// pad the front to 12 characters. For "12.5", n = 125 = 0x7D, giving "37" "3D" "31", padded to
// "303030373D31". Text with no point gets ".0", so "7" encodes as 70 with one decimal.
std::optional<std::string> encodevalue(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::string value{text};
    if (value.find('.') == std::string::npos)
        value += ".0";
    const std::size_t point = value.find('.');
    const std::string_view whole = std::string_view{value}.substr(0, point);
    const std::string_view fraction = std::string_view{value}.substr(point + 1);
    // Accepts ".5" and "5." but not "." alone, signs, spaces or more than nine decimals.
    if (!allDigits(whole) || !allDigits(fraction) || whole.size() + fraction.size() == 0 ||
        fraction.size() > 9)
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : std::string{whole} + std::string{fraction}) {
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so the number is refused as soon as it passes
        // kMaxFieldDigits.
        if (n > kMaxFieldDigits)
            return std::nullopt;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(n));
    std::string field;
    for (const char* p = hex; *p; ++p) {
        field += '3';
        field += *p;
    }
    field += '3';
    field += static_cast<char>('0' + fraction.size());
    while (field.size() < 12)
        field.insert(0, "30");
    return field;
}

std::optional<std::string> normaliseDecimalText(std::string_view text, char systemSeparator) {
    // Trims whitespace and swaps the system separator for '.', then returns the normalised text
    // only if encodevalue accepts it. With ',' as separator, " 3,25 " gives "3.25".
    std::string value{trimmed(text)};
    if (systemSeparator != '.')
        std::replace(value.begin(), value.end(), systemSeparator, '.');
    if (std::count(value.begin(), value.end(), '.') > 1 || !encodevalue(value))
        return std::nullopt;
    return value;
}

// Upper-cases the unit and maps each pair of units to one code from 0x30 to 0x33, the same codes
// decodeUnit reads. An unknown unit gives nullopt.
std::optional<std::uint8_t> unitCode(std::string_view unitText) {
    std::string upper{unitText};
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "N" || upper == "KN")
        return 0x30;
    if (upper == "KGF" || upper == "T")
        return 0x31;
    if (upper == "LBF" || upper == "KLBF")
        return 0x32;
    if (upper == "OZF" || upper == "KOZF")
        return 0x33;
    return std::nullopt;
}

std::string decimalText(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string text = buf;
    // encodevalue rejects exponent notation, so such output is redone in fixed form: 1e-05 becomes
    // "0.000010000" and then "0.00001".
    if (text.find_first_of("eE") != std::string::npos) {
        // Small or large areas: plain digits, trailing zeros dropped.
        std::snprintf(buf, sizeof buf, "%.9f", value);
        text = buf;
        while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.'))
            text.pop_back();
    }
    return text;
}

std::optional<std::string> buildLimitsFrame(std::string_view reply, std::string_view unitText,
                                            std::string_view upLimit, std::string_view downLimit) {
    const auto up = encodevalue(upLimit);
    const auto down = encodevalue(downLimit);
    // Both limits must encode, and the frame text must reach the end of the down-limit field.
    if (!up || !down || reply.size() < hexPos(frame::downLimit + frame::fieldSize))
        return std::nullopt;
    std::string text{reply};
    // An unrecognised unit leaves the frame's unit code as received.
    if (const auto code = unitCode(unitText)) {
        text[hexPos(frame::unitCode)] = suite::hex::digit(*code >> 4);
        text[hexPos(frame::unitCode) + 1] = suite::hex::digit(*code);
    }
    text.replace(hexPos(frame::upLimit), hexPos(frame::fieldSize), *up);
    text.replace(hexPos(frame::downLimit), hexPos(frame::fieldSize), *down);
    return text;
}

std::optional<std::string> buildAreaFrame(std::string_view reply, double areaMm2) {
    // The negated test also rejects NaN as well as negative areas.
    if (!(areaMm2 >= 0) || reply.size() < hexPos(frame::area + frame::fieldSize))
        return std::nullopt;
    const auto area = encodevalue(decimalText(areaMm2));
    if (!area)
        return std::nullopt;
    std::string text{reply};
    text.replace(hexPos(frame::area), hexPos(frame::fieldSize), *area);
    return text;
}

} // namespace fenmark
