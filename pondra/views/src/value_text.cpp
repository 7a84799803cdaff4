#include "pondra/value_text.h"

#include "pondra/reply_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pondra {

namespace {

// Records of an unknown unit show "N/A" where a series file leaves the unit empty.
std::string unitOrNA(int code) {
    std::string_view text = UnitText(code);
    return text.empty() ? std::string("N/A") : std::string(text);
}

void useDecimalCharacter(std::string& text, char decimal) {
    if (auto dot = text.find('.'); dot != std::string::npos)
        text[dot] = decimal;
}

// Fixed-point text with a point whatever the user's locale says, right-aligned in `width` characters,
// rounded as printf's "%*.*f" rounds.
std::string formatFixed(double value, int width, int precision) {
    char buffer[400];
    // printf reads a negative precision as none given, which means six places.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                            precision < 0 ? 6 : precision);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.size() < static_cast<std::size_t>(std::max(width, 0)))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// A whole number right-aligned in `width` characters, padded with blanks or with zeros after the sign
// (as printf's "%*ld" and "%0*ld").
std::string paddedWhole(long value, int width, bool zeros) {
    std::string text = std::to_string(value);
    if (text.size() >= static_cast<std::size_t>(std::max(width, 0)))
        return text;
    const std::size_t fill = static_cast<std::size_t>(width) - text.size();
    text.insert(zeros && value < 0 ? 1 : 0, fill, zeros ? '0' : ' ');
    return text;
}

} // namespace

std::array<std::string, 3> GridRowTexts(const CMeasurePoint& r) {
    // Rounded to tenths first, so that 59.96 s carries all the way to 00:01:00.0.
    long long tenthsInAll = std::llround(std::max(r.time, 0.0) * 10);
    long long hours = tenthsInAll / 36000;
    long long minutes = tenthsInAll / 600 % 60;
    long long seconds = tenthsInAll / 10 % 60;
    long long tenths = tenthsInAll % 10;
    char time[64];
    std::snprintf(time, sizeof time, "%2.2lld:%2.2lld:%2.2lld.%1.1lld", hours, minutes, seconds, tenths);
    return {time, formatFixed(r.value, 0, r.decimals), unitOrNA(r.unit)};
}

std::string BigValue::Text() {
    std::string text;
    if (mode == 1) {
        text = paddedWhole(static_cast<long>(wholeValue), static_cast<int>(digits), leadingZeros);
        if (text.size() > static_cast<std::size_t>(digits))
            text.assign(static_cast<std::size_t>(digits), '-');
        return text;
    }
    if (mode == 2) {
        const int n = static_cast<int>(std::to_string(static_cast<long>(value)).size());
        if (n > digits)
            return std::string(static_cast<std::size_t>(digits), '-');
        text = formatFixed(value, n, digits - n);
        useDecimalCharacter(text, decimalCharacter);
        if (keepSeparator && decimals == 0)
            text += decimalCharacter;
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == decimalCharacter && !keepSeparator)
            text.pop_back();
        return text;
    }
    text = formatFixed(value, 0, decimals);
    std::from_chars(text.data(), text.data() + text.size(), value);
    useDecimalCharacter(text, decimalCharacter);
    if (keepSeparator && decimals == 0)
        text += decimalCharacter;
    if (text.size() - 1 > static_cast<std::size_t>(digits))
        return std::string(static_cast<std::size_t>(digits), '-');
    return text;
}

} // namespace pondra
