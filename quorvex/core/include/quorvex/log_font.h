#pragma once

#include <optional>
#include <string>

// The display font as the settings file describes it: thirteen numbers and a face name.
struct LogFont {
    int height = -11;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    int charSet = 0;           // ANSI
    int outPrecision = 1;      // string
    int clipPrecision = 2;     // stroke
    int quality = 0;           // default
    int pitchAndFamily = 0x22; // variable pitch, swiss
    std::string faceName = "Arial";

    bool operator==(const LogFont&) const = default;
};

// "h:w:e:o:weight:italic:underline:strike:charset:out:clip:quality:pitch" with exactly 13 numbers.
std::string FormatFontDescription(const LogFont& font);
std::optional<LogFont> ParseFont(const std::string& description, const std::string& faceName);
