#pragma once

#include <string>
#include <string_view>

namespace fenmark {

// The three graphic modes of a test.
enum TestMode { ForceTime = 0, ForceDisplace = 1, PressureTime = 2 };

std::string gettsmsmc(int mode);    // mode number -> name stored in the library
int gettsms(std::string_view name); // name -> mode number; any other name is force/time

// A reading in the gauge's unit converted to newtons; g is the gravitational acceleration (9.8 when 0).
double tonewton(std::string_view unit, double value, double g);

// Millimetres per unit of a speed ("in/s", "mm/s", "cm/s", "m/s") or square millimetres per unit of an
// area ("mm2", "cm2", "m2"); 0 for an unknown unit.
double speedFactor(std::string_view unit);
double areaFactor(std::string_view unit);

// A value moved from one unit of the same kind to another; unchanged when either unit is unknown.
double convertSpeed(double value, std::string_view from, std::string_view to);
double convertArea(double value, std::string_view from, std::string_view to);

// The Y-axis title of a pressure chart for the area unit, or empty when the unit is not known.
std::string pressureUnit(std::string_view areaUnit);

} // namespace fenmark
