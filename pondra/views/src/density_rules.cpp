/*
 * Rules behind the density dialogs: parsing and filtering of number fields that use a comma or dot
 * separator, the liquid and solid density formulas, and comma-decimal text for display and the
 * printed report. A temperature is a position from 0 up to kTemperaturePositions - 1, in 0.1 °C
 * steps from 10.0 °C, and the same position indexes the water density table. Both formulas return
 * no value unless both weights exist and the second is positive and smaller than the first.
 * DensityReport places the title, labels, units and values at fixed page positions.
 */
#include "pondra/density_rules.h"

#include "pondra/reply_parser.h"

#include <algorithm>
#include <charconv>

namespace pondra {

namespace {

// Density of water in g/cm³ from 10.0 to 30.9 °C in steps of 0.1 °C.
constexpr double kWaterDensity[kTemperaturePositions] = {
    0.99973, 0.99972, 0.99971, 0.99970, 0.99969, 0.99968, 0.99967, 0.99966, 0.99965, 0.99964, 0.99963,
    0.99962, 0.99961, 0.99960, 0.99959, 0.99958, 0.99957, 0.99956, 0.99955, 0.99954, 0.99953, 0.99951,
    0.99950, 0.99949, 0.99948, 0.99947, 0.99946, 0.99944, 0.99943, 0.99942, 0.99941, 0.99939, 0.99938,
    0.99937, 0.99935, 0.99934, 0.99933, 0.99931, 0.99930, 0.99929, 0.99927, 0.99926, 0.99924, 0.99923,
    0.99922, 0.99920, 0.99919, 0.99917, 0.99916, 0.99914, 0.99913, 0.99911, 0.99910, 0.99908, 0.99907,
    0.99905, 0.99904, 0.99902, 0.99900, 0.99899, 0.99897, 0.99896, 0.99894, 0.99892, 0.99891, 0.99889,
    0.99887, 0.99885, 0.99884, 0.99882, 0.99880, 0.99879, 0.99877, 0.99875, 0.99873, 0.99871, 0.99870,
    0.99868, 0.99866, 0.99864, 0.99862, 0.99860, 0.99859, 0.99857, 0.99855, 0.99853, 0.99851, 0.99849,
    0.99847, 0.99845, 0.99843, 0.99841, 0.99839, 0.99837, 0.99835, 0.99833, 0.99831, 0.99829, 0.99827,
    0.99825, 0.99823, 0.99821, 0.99819, 0.99817, 0.99815, 0.99813, 0.99811, 0.99808, 0.99806, 0.99804,
    0.99802, 0.99800, 0.99798, 0.99795, 0.99793, 0.99791, 0.99789, 0.99786, 0.99784, 0.99782, 0.99780,
    0.99777, 0.99775, 0.99773, 0.99771, 0.99768, 0.99766, 0.99764, 0.99761, 0.99759, 0.99756, 0.99754,
    0.99752, 0.99749, 0.99747, 0.99744, 0.99742, 0.99740, 0.99737, 0.99735, 0.99732, 0.99730, 0.99727,
    0.99725, 0.99722, 0.99720, 0.99717, 0.99715, 0.99712, 0.99710, 0.99707, 0.99704, 0.99702, 0.99699,
    0.99697, 0.99694, 0.99691, 0.99689, 0.99686, 0.99684, 0.99681, 0.99678, 0.99676, 0.99673, 0.99670,
    0.99668, 0.99665, 0.99662, 0.99659, 0.99657, 0.99654, 0.99651, 0.99648, 0.99646, 0.99643, 0.99640,
    0.99637, 0.99634, 0.99632, 0.99629, 0.99626, 0.99623, 0.99620, 0.99617, 0.99614, 0.99612, 0.99609,
    0.99606, 0.99603, 0.99600, 0.99597, 0.99594, 0.99591, 0.99588, 0.99585, 0.99582, 0.99579, 0.99576,
    0.99573, 0.99570, 0.99567, 0.99564, 0.99561, 0.99558, 0.99555, 0.99552, 0.99549, 0.99546, 0.99543,
    0.99540,
};

// Decimal text with the comma the dialogs and the report show, rounded as printf's "%.*f" rounds.
std::string withComma(double value, int decimals) {
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // If to_chars fails, the result is empty rather than partial.
    std::string result(text, error == std::errc() ? end : text);
    // Example: 0.998234 with 5 decimals becomes "0.99823" and is returned as "0,99823".
    std::replace(result.begin(), result.end(), '.', ',');
    return result;
}

bool validDensityInputs(std::optional<double> inAir, std::optional<double> inFluid) {
    // A fluid weight above zero and below the air weight keeps air minus fluid positive. The solid
    // formula therefore never divides by zero or by a negative number, and the liquid density
    // stays positive.
    return inAir && inFluid && *inFluid > 0 && *inFluid < *inAir;
}

} // namespace

int ClampTemperaturePosition(int position) {
    // Out-of-range positions snap to the nearest end of the table, so the table is never read
    // outside its bounds.
    return std::clamp(position, 0, kTemperaturePositions - 1);
}

std::string TemperatureText(int position) {
    // Example: position 25 gives 10.0 + 2.5 = 12.5, shown as "12,5".
    return withComma(10.0 + 0.1 * ClampTemperaturePosition(position), 1);
}

double WaterDensity(int position) {
    return kWaterDensity[ClampTemperaturePosition(position)];
}

std::optional<double> NumberFieldValue(std::string_view text) {
    const std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    // Empty or whitespace-only text has no value.
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string trimmed(text.substr(first, text.find_last_not_of(blanks) - first + 1));
    // The comma becomes a dot, so " 12,5 " reaches TextToDouble as "12.5".
    std::replace(trimmed.begin(), trimmed.end(), ',', '.');
    return TextToDouble(trimmed);
}

bool NumberFieldAccepts(std::string_view text, int selectionStart, int selectionLength, char key) {
    // The candidate text is what the field would hold after the key replaces the selection. Start
    // and length are clamped so that a stale selection cannot reach past the text.
    auto start = static_cast<std::size_t>(std::clamp(selectionStart, 0, static_cast<int>(text.size())));
    auto length = std::min(static_cast<std::size_t>(std::max(selectionLength, 0)), text.size() - start);
    std::string after(text.substr(0, start));
    after += key;
    after += text.substr(start + length);
    int separators = 0;
    // Accepted are digits, one sign only as the first character, and at most one separator, with
    // comma and dot counted together. So "1,2" plus "." is refused, while "-" alone is accepted.
    for (std::size_t i = 0; i < after.size(); ++i) {
        char c = after[i];
        if (c >= '0' && c <= '9')
            continue;
        if ((c == '+' || c == '-') && i == 0)
            continue;
        if ((c == ',' || c == '.') && ++separators == 1)
            continue;
        return false;
    }
    return true;
}

double SinkerVolume(int entry) {
    // Entry 0 is the 10 sinker; every other entry, including out-of-range ones, counts as 100.
    return entry == 0 ? 10.0 : 100.0;
}

std::optional<double> LiquidDensity(std::optional<double> inAir, std::optional<double> inLiquid,
                                    int sinkerEntry) {
    if (!validDensityInputs(inAir, inLiquid))
        return std::nullopt;
    // Example: 30 g in air, 20 g in liquid and entry 0 give (30 - 20) / 10 = 1.
    return (*inAir - *inLiquid) / SinkerVolume(sinkerEntry);
}

std::optional<double> SolidDensity(std::optional<double> inAir, std::optional<double> inWater,
                                   int temperaturePosition) {
    if (!validDensityInputs(inAir, inWater))
        return std::nullopt;
    // Example: 10 g in air, 8 g in water and position 0 give 10 / 2 × 0.99973 = 4.99865.
    return *inAir / (*inAir - *inWater) * WaterDensity(temperaturePosition);
}

std::string DensityText(double density) {
    return withComma(density, 5);
}

int NumberFieldDecimals(std::string_view text) {
    // Only digits after the first separator count: "12,50" gives 2 and "12" gives 0, and any later
    // non-digit is skipped.
    auto separator = text.find_first_of(",.");
    if (separator == std::string_view::npos)
        return 0;
    return static_cast<int>(std::count_if(text.begin() + static_cast<std::ptrdiff_t>(separator) + 1,
                                          text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

std::string WeightText(double weight, int typedDecimals) {
    // At least three decimals are printed, more when the user typed more: "12,5" prints as
    // "12,500".
    return withComma(weight, std::max(3, typedDecimals));
}

std::vector<ReportText> DensityReport(const DensityReportInput& in) {
    // The four rows of labels, units and values share their second number (500, 700, 900, 1100),
    // with each value placed just before its unit. The date and time entries share 1800.
    std::vector<ReportText> texts{
        {300, 200, 50, true, false, in.title},
        {300, 500, 40, true, false, in.labels[0]},
        {300, 700, 40, true, false, in.labels[1]},
        {300, 900, 40, true, false, in.labels[2]},
        {300, 1100, 40, true, false, in.labels[3]},
        {300, 1800, 40, true, false, in.dateLabel},
        {700, 1800, 40, true, false, in.timeLabel},
        {440, 1800, 40, false, false, in.date},
        {800, 1800, 40, false, false, in.time},
        {1010, 500, 40, false, false, "g"},
        {1010, 700, 40, false, false, "g"},
        {1010, 900, 40, false, false, in.liquid ? "cm" : "\u00B0C"},
        {1010, 1100, 40, false, false, "g/cm"},
    };
    // The small, slightly raised "3" turns the unit before it into a cube. Only the liquid
    // report's third row is in cm; the solid report's third row is in °C. The result row's "g/cm"
    // always gets one.
    if (in.liquid)
        texts.push_back({1080, 890, 30, false, false, "3"});
    texts.push_back({1105, 1090, 30, false, false, "3"});
    texts.push_back({1000, 500, 40, false, true, WeightText(in.inAir, in.inAirDecimals)});
    texts.push_back({1000, 700, 40, false, true, WeightText(in.inLiquid, in.inLiquidDecimals)});
    texts.push_back({1000, 900, 40, false, true, in.thirdValue});
    texts.push_back({1000, 1100, 40, false, true, in.result});
    return texts;
}

} // namespace pondra
