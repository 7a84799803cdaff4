/*
 * Writes and reads curves as delimited text. writeCurveText emits a three-channel header and puts
 * channel 1 in the first two columns. readCurveText takes its separator and column layout from the
 * header line: either an X/Y pair per channel, or one shared "(X)" column followed by Y columns.
 * It then reads each later line cell by cell, adding a point only when the X cell is a number and
 * the Y cell is a number or a null word.
 */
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

// Always yields at least one cell: an empty line gives one empty cell, and "a,,b" gives three.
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

// The cell is upper-cased character by character, and the second argument must already be upper
// case, so "null", "Null" and "EMPTY" all match.
bool equalsUpper(std::string_view cell, std::string_view upper) {
    return cell.size() == upper.size() &&
           std::equal(cell.begin(), cell.end(), upper.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

bool isNullWord(std::string_view cell) {
    return equalsUpper(cell, "NULL") || equalsUpper(cell, "EMPTY");
}

// A finite number with "." or "," as its point; false for anything else. Stored curves run to a million
// lines, so a cell is read in place and copied only when it holds a decimal comma.
bool parseNumber(std::string_view cell, double& value) {
    if (!cell.empty() && cell.front() == '+')
        cell.remove_prefix(1);
    std::string commaFree;
    if (cell.find(',') != std::string_view::npos) {
        commaFree.assign(cell);
        std::replace(commaFree.begin(), commaFree.end(), ',', '.');
        cell = commaFree;
    }
    const char* end = cell.data() + cell.size();
    const auto [ptr, ec] = std::from_chars(cell.data(), end, value);
    // A thousands separator fails: "1,234.5" becomes "1.234.5", and parsing stops at the second
    // point. "inf" and "nan" parse but fail the finiteness test.
    return ec == std::errc{} && ptr == end && std::isfinite(value);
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

// Empty or unreadable Y cells are skipped rather than stored as null, so only NULL and EMPTY leave
// a NaN gap marker.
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

// The first `count` cells of a line (fewer when the line has fewer), into `cells`.
void firstCells(std::string_view line, char separator, std::size_t count,
                std::vector<std::string_view>& cells) {
    // The vector is reused across lines to spare an allocation per line, and cells past `count`
    // are never split out.
    cells.clear();
    std::size_t start = 0;
    while (cells.size() < count) {
        const std::size_t end = line.find(separator, start);
        if (end == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return;
        }
        cells.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

// The next line of `text` from `at` without its line end; `at` moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    // Dropping a trailing '\r' lets text written with "\r\n", as writeCurveText writes it, read
    // the same as "\n" text.
    const std::size_t end = text.find('\n', at);
    std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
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
        // Each data row ends with four empty cells for channels 2 and 3, six cells in all to match
        // the header.
        text += "\t\t\t\t\r\n";
    }
    return text;
}

std::vector<std::vector<CurvePoint>> readCurveText(std::string_view text) {
    // Blank lines at the end carry nothing; without them nothing is left when the text is blank.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return {};

    std::size_t at = 0;
    const std::string_view header = nextLine(text, at);
    const char separator = header.find('\t') != std::string_view::npos ? '\t' : ',';
    const std::size_t titles = split(header, separator).size();
    const bool sharedX = header.substr(0, 3) == "(X)";
    // Only a header starting exactly with "(X)" selects the shared layout, and an odd last title
    // in the pair layout adds no channel. Round trip: the written header has six titles and reads
    // back as three channels, where channels 2 and 3 find empty X cells and stay empty.
    const std::size_t channels = sharedX ? (titles > 1 ? titles - 1 : 0) : titles / 2;
    const std::size_t cellsUsed = sharedX ? channels + 1 : 2 * channels;

    std::vector<std::vector<CurvePoint>> curve(channels);
    // The number of lines after the header bounds the point count, so channel 1 is reserved once
    // at one point per line.
    if (channels > 0)
        curve.front().reserve(std::size_t(std::count(text.begin() + std::ptrdiff_t(at), text.end(), '\n')) +
                              1);
    std::vector<std::string_view> cells;
    while (at < text.size()) {
        firstCells(nextLine(text, at), separator, cellsUsed, cells);
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t xi = sharedX ? 0 : 2 * c;
            const std::size_t yi = sharedX ? c + 1 : 2 * c + 1;
            // xi never exceeds yi, so a present Y cell means the X cell is present too; a short
            // line adds nothing to channels whose Y column it lacks.
            if (yi < cells.size())
                addPoint(curve[c], cells[xi], cells[yi]);
        }
    }
    return curve;
}

} // namespace fenmark
