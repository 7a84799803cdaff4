#include "fenmark/curve_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace fenmark {
namespace {

constexpr int kChannels = 3;

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        cells.push_back(
            line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return cells;
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool isNullWord(std::string_view cell) {
    std::string u{cell};
    std::transform(u.begin(), u.end(), u.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return u == "NULL" || u == "EMPTY";
}

// A number with "." or "," as its point; false for anything else.
bool parseNumber(std::string_view cell, double& value) {
    std::string s{cell};
    std::replace(s.begin(), s.end(), ',', '.');
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc{} && ptr == end;
}

enum class Cell { Empty, Null, Number, Bad };

Cell readCell(std::string_view raw, double& value) {
    const std::string_view cell = trimmed(raw);
    if (cell.empty())
        return Cell::Empty;
    if (isNullWord(cell))
        return Cell::Null;
    return parseNumber(cell, value) ? Cell::Number : Cell::Bad;
}

void addPoint(std::vector<CurvePoint>& channel, std::string_view xCell, std::string_view yCell) {
    double x = 0, y = 0;
    if (readCell(xCell, x) != Cell::Number)
        return;
    switch (readCell(yCell, y)) {
    case Cell::Number:
        channel.push_back({x, y, false});
        break;
    case Cell::Null:
        channel.push_back({x, std::numeric_limits<double>::quiet_NaN(), true});
        break;
    default:
        break;
    }
}

} // namespace

std::string curveNumber(double value, char decimalSeparator) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string text = buf;
    if (decimalSeparator != '.')
        std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

std::string writeCurveText(const std::vector<CurvePoint>& channel1, char decimalSeparator) {
    std::string text;
    for (int c = 1; c <= kChannels; ++c) {
        const std::string title = "Channel " + std::to_string(c);
        text += title + "(X)\t" + title + "(Y)";
        text += c < kChannels ? "\t" : "\r\n";
    }
    for (const CurvePoint& p : channel1) {
        text += curveNumber(p.x, decimalSeparator);
        text += '\t';
        text += p.null ? std::string("Null") : curveNumber(p.y, decimalSeparator);
        text += "\t\t\t\t\r\n";
    }
    return text;
}

std::vector<std::vector<CurvePoint>> readCurveText(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::string_view line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    while (!lines.empty() && trimmed(lines.back()).empty())
        lines.pop_back();
    if (lines.empty())
        return {};

    const std::string_view header = lines.front();
    const char separator = header.find('\t') != std::string_view::npos ? '\t' : ',';
    const std::vector<std::string_view> titles = split(header, separator);
    const bool sharedX = header.substr(0, 3) == "(X)";
    const std::size_t channels = sharedX ? (titles.size() > 1 ? titles.size() - 1 : 0) : titles.size() / 2;

    std::vector<std::vector<CurvePoint>> curve(channels);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string_view> cells = split(lines[i], separator);
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t xi = sharedX ? 0 : 2 * c;
            const std::size_t yi = sharedX ? c + 1 : 2 * c + 1;
            if (yi < cells.size())
                addPoint(curve[c], cells[xi], cells[yi]);
        }
    }
    return curve;
}

} // namespace fenmark
