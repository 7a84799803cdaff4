#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenmark {

struct CurvePoint {
    double x = 0;
    double y = 0;
    bool null = false; // a point without value ("Null"/"Empty" in place of Y)

    bool operator==(const CurvePoint&) const = default;
};

// The stored curve of a test (the chartdata column): a header line naming three channels, then one line
// per point of channel 1, cells separated by TAB, lines ending in CR LF.
std::string writeCurveText(const std::vector<CurvePoint>& channel1, char decimalSeparator = '.');

// Reads a stored curve and the looser forms other tools write: "," between cells when the header has
// no TAB, "." or "," as the decimal point in any cell, "NULL"/"EMPTY" in any case, empty cells skipped,
// and a header starting with "(X)" for one shared X column followed by one Y column per channel.
// Returns the points of each channel in the order of the header.
std::vector<std::vector<CurvePoint>> readCurveText(std::string_view text);

// A number as the curve text writes it: up to 15 significant digits, shortest form.
std::string curveNumber(double value, char decimalSeparator);

} // namespace fenmark
