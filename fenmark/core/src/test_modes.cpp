/*
 * Maps test mode numbers to their stored names and back, and converts forces, speeds and areas
 * between the units the program offers. Forces go to newtons, speeds through mm/s and areas
 * through mm2. An unknown speed or area unit leaves a value unconverted.
 */
#include "fenmark/test_modes.h"

#include <algorithm>
#include <cctype>

namespace fenmark {
namespace {

std::string upper(std::string_view s) {
    std::string u{s};
    std::transform(u.begin(), u.end(), u.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return u;
}

} // namespace

// Any mode other than ForceDisplace and PressureTime is named force/time. gettsms maps the names
// back, and an unknown name gives ForceTime.
std::string gettsmsmc(int mode) {
    switch (mode) {
    case ForceDisplace:
        return "force/displace";
    case PressureTime:
        return "pressure/time";
    default:
        return "force/time";
    }
}

int gettsms(std::string_view name) {
    if (name == "force/displace")
        return ForceDisplace;
    if (name == "pressure/time")
        return PressureTime;
    return ForceTime;
}

double tonewton(std::string_view unit, double value, double g) {
    // A zero gravity falls back to 9.8.
    if (g == 0)
        g = 9.8;
    // The pound factor is the program's own 0.4535, kept so stored tests compare with earlier ones.
    const std::string u = upper(unit);
    // Units compare case-insensitively. N and unknown units return the value unchanged, and KN
    // needs no gravity. For example, 2 KGF with g = 9.8 gives 19.6.
    if (u == "KGF")
        return value * g;
    if (u == "T")
        return value * 1000 * g;
    if (u == "LBF")
        return value * g * 0.4535;
    if (u == "KLBF")
        return value * g * 0.4535 * 1000;
    if (u == "OZF")
        return value * 0.0283495 * g;
    if (u == "KOZF")
        return value * 0.0283495 * g * 1000;
    if (u == "KN")
        return value * 1000;
    return value;
}

// Factors to mm/s. An unknown unit gives 0, which convertSpeed treats as no conversion.
double speedFactor(std::string_view unit) {
    if (unit == "in/s")
        return 25.4;
    if (unit == "mm/s")
        return 1;
    if (unit == "cm/s")
        return 10;
    if (unit == "m/s")
        return 1000;
    return 0;
}

double areaFactor(std::string_view unit) {
    if (unit == "mm2")
        return 1;
    if (unit == "cm2")
        return 100;
    if (unit == "m2")
        return 1000000;
    return 0;
}

double convertSpeed(double value, std::string_view from, std::string_view to) {
    const double f = speedFactor(from), t = speedFactor(to);
    // 1 in/s to m/s gives 1 * 25.4 / 1000 = 0.0254. If either factor is 0, the value is returned
    // unchanged.
    return f == 0 || t == 0 ? value : value * f / t;
}

double convertArea(double value, std::string_view from, std::string_view to) {
    const double f = areaFactor(from), t = areaFactor(to);
    return f == 0 || t == 0 ? value : value * f / t;
}

// Newtons over the area unit: N/mm2 is a MPa and N/cm2 is 10000 Pa. Other units give empty text.
std::string pressureUnit(std::string_view areaUnit) {
    if (areaUnit == "mm2")
        return "MPa";
    if (areaUnit == "cm2")
        return "10000Pa";
    if (areaUnit == "m2")
        return "Pa";
    return {};
}

} // namespace fenmark
