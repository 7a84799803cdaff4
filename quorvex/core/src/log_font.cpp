/*
 * Saves a font's thirteen numeric fields as colon-separated decimal text and reads them back, with
 * the face name kept apart.
 */
#include "quorvex/log_font.h"

#include <charconv>
#include <vector>

std::string FormatFontDescription(const LogFont& f) {
    std::string out;
    for (int v : {f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline,
                  f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily}) {
        if (!out.empty())
            out += ':';
        out += std::to_string(v);
    }
    return out;
}

std::optional<LogFont> ParseFont(const std::string& description, const std::string& faceName) {
    // An empty face name rejects the font before the numbers are read.
    if (faceName.empty())
        return std::nullopt;
    std::vector<int> numbers;
    std::size_t pos = 0;
    // Using <= lets a trailing colon yield an empty last field, which fails like any other empty
    // field.
    while (pos <= description.size()) {
        std::size_t end = description.find(':', pos);
        if (end == std::string::npos)
            end = description.size();
        int value = 0;
        const char* first = description.data() + pos;
        const char* last = description.data() + end;
        auto [ptr, ec] = std::from_chars(first, last, value);
        // Each field must be a whole integer: blanks, a plus sign or extra characters reject the
        // description.
        if (ec != std::errc{} || ptr != last)
            return std::nullopt;
        numbers.push_back(value);
        pos = end + 1;
    }
    // Exactly thirteen numbers are needed, in the order FormatFontDescription writes them.
    if (numbers.size() != 13)
        return std::nullopt;
    LogFont f;
    int* fields[] = {&f.height,        &f.width,     &f.escapement,    &f.orientation, &f.weight,
                     &f.italic,        &f.underline, &f.strikeOut,     &f.charSet,     &f.outPrecision,
                     &f.clipPrecision, &f.quality,   &f.pitchAndFamily};
    for (std::size_t i = 0; i < 13; ++i)
        *fields[i] = numbers[i];
    f.faceName = faceName;
    return f;
}
