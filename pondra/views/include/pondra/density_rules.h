#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pondra {

// The buoyancy method: weights in grams, densities in g/cm³.

// Water temperature by spin position: 10.0 + 0.1 x position °C for positions 0 to 209.
inline constexpr int kTemperaturePositions = 210;
inline constexpr int kInitialTemperaturePosition = 100;
int ClampTemperaturePosition(int position);
// "20,0": one decimal, comma.
std::string TemperatureText(int position);
// Water density at that position (clamped to the table).
double WaterDensity(int position);

// A weight field's value: its trimmed text with a comma or a point as decimal sign; nothing when empty.
std::optional<double> NumberFieldValue(std::string_view text);
// Whether a number field takes `key` typed over the selection [selectionStart, +selectionLength): digits,
// a sign only at the very start, one decimal sign: the comma, or the point the user may type instead.
bool NumberFieldAccepts(std::string_view text, int selectionStart, int selectionLength, char key);

// Sinker list: entry 0 is 10 cm³, every other entry 100 cm³.
double SinkerVolume(int entry);
// Nothing when a weight is missing, B <= 0 or B >= A.
std::optional<double> LiquidDensity(std::optional<double> inAir, std::optional<double> inLiquid,
                                    int sinkerEntry);
std::optional<double> SolidDensity(std::optional<double> inAir, std::optional<double> inWater,
                                   int temperaturePosition);

// "1,00000": five decimals, comma. Weights on the report: "32,500".
std::string DensityText(double density);
// A weight keeps every decimal the user typed (at least three), so the printed inputs give the result.
std::string WeightText(double weight, int typedDecimals = 3);
// The digits typed after a weight field's decimal sign.
int NumberFieldDecimals(std::string_view text);

// One text of the printed report, in 0.1 mm from the page's top left; `x` is the right end of
// right-aligned texts.
struct ReportText {
    int x = 0;
    int y = 0;
    int height = 40;
    bool bold = false;
    bool rightAligned = false;
    std::string text;

    bool operator==(const ReportText&) const = default;
};

struct DensityReportInput {
    bool liquid = true;
    std::string title;      // message 17205 or 17210
    std::string labels[4];  // rows A, B, volume or temperature, density
    std::string dateLabel;  // message 17006
    std::string timeLabel;  // message 17003
    std::string date, time; // now, in the bundle's date and time formats
    double inAir = 0;
    double inLiquid = 0;
    int inAirDecimals = 3;
    int inLiquidDecimals = 3;
    std::string thirdValue; // the sinker list's or the temperature display's text
    std::string result;
};
std::vector<ReportText> DensityReport(const DensityReportInput& input);

} // namespace pondra
