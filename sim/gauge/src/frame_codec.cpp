/*
 * Converts between settings text, numbers and the six-byte fields of the gauge frame, where each
 * digit is a hexadecimal nibble in a byte whose high nibble is 3. Settings go from text to Numeric
 * through numericFromText and into a field through encodeNumeric; live readings are written with a
 * leading sign byte by encodeLive. Unit names map to two bytes, and newtonsPerUnit gives the
 * newtons per displayed unit for those bytes.
 */
#include "frame_codec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace gaugesim {

double Numeric::value() const {
    // For example, 1250 with 2 decimals is 12.5.
    return digits / std::pow(10.0, decimals);
}

std::optional<Numeric> numericFromText(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Refuses "" and "." here and "5." below; ".5" is taken as 5 with one decimal.
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    if (point != std::string_view::npos && fraction.empty())
        return std::nullopt;
    if (fraction.size() > 9)
        return std::nullopt;
    std::uint64_t digits = 0;
    for (const std::string_view part : {whole, fraction}) {
        for (const char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            // Checked after every digit, so the running value never gets near overflow and always
            // fits five nibbles.
            if (digits > maxDigits)
                return std::nullopt;
        }
    }
    return Numeric{static_cast<std::uint32_t>(digits), static_cast<int>(fraction.size())};
}

Field encodeNumeric(Numeric number) {
    Field field{};
    for (int i = 0; i < 5; ++i)
        field[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(0x30 | ((number.digits >> (4 * (4 - i))) & 0xF));
    field[5] = static_cast<std::uint8_t>(0x30 | (number.decimals & 0xF));
    return field;
}

Numeric decodeNumeric(std::span<const std::uint8_t, 6> field) {
    Numeric number;
    for (int i = 0; i < 5; ++i)
        number.digits = (number.digits << 4) | (field[static_cast<std::size_t>(i)] & 0xF);
    number.decimals = decimalsOf(field[5]);
    return number;
}

Field encodeLive(double value, int decimals) {
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, decimals));
    // Clamped before the cast, so a huge reading shows as 0xFFFFF instead of wrapping.
    const auto digits = static_cast<std::uint32_t>(std::min<double>(scaled, maxDigits));
    Field field{};
    // A reading that rounds to zero is written positive, so -0.004 at two decimals never shows as
    // negative zero.
    field[0] = value < 0 && digits > 0 ? negativeSign : positiveSign;
    for (int i = 0; i < 5; ++i)
        field[static_cast<std::size_t>(i + 1)] =
            static_cast<std::uint8_t>(0x30 | ((digits >> (4 * (4 - i))) & 0xF));
    return field;
}

int decimalsOf(std::uint8_t decimalsByte) {
    const int nibble = decimalsByte & 0xF;
    return nibble <= 9 ? nibble : 0;
}

std::optional<UnitBytes> unitFromText(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    struct Entry {
        const char* text;
        UnitBytes bytes;
    };
    static constexpr Entry table[] = {
        {"N", {0x30, 0x30}},  {"KGF", {0x30, 0x31}}, {"LBF", {0x30, 0x32}},  {"OZF", {0x30, 0x33}},
        {"KN", {0x31, 0x30}}, {"T", {0x31, 0x31}},   {"KLBF", {0x31, 0x32}}, {"KOZF", {0x31, 0x33}},
    };
    for (const auto& entry : table) {
        if (upper == entry.text)
            return entry.bytes;
    }
    return std::nullopt;
}

double newtonsPerUnit(UnitBytes unit) {
    double perUnit = 1.0;
    switch (unit.code) {
    case 0x31:
        perUnit = 9.80665; // kgf
        break;
    case 0x32:
        perUnit = 4.4482216152605; // Lbf
        break;
    case 0x33:
        perUnit = 0.27801385095378; // ozf
        break;
    default:
        break;
    }
    // Prefix 0x31 scales by a thousand, so T ({0x31, 0x31}) is 9806.65 N.
    return unit.prefix == 0x31 ? perUnit * 1000.0 : perUnit;
}

} // namespace gaugesim
