#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jet {

// An exact decimal number as the Decimal (numeric) column keeps it: a sign, a 96-bit magnitude and a
// scale (digits after the point). 1.5 with scale 11 is magnitude 150000000000, scale 11.
struct Decimal {
    bool negative = false;
    std::uint32_t high = 0; // bits 64..95 of the magnitude
    std::uint64_t low = 0;  // bits 0..63 of the magnitude
    std::uint8_t scale = 0;

    // Parses "-12.345", "7", "+0.5" (a '.' as the point, no exponent). Returns nothing for anything else
    // or for more than 28 digits.
    static std::optional<Decimal> parse(std::string_view text);
    // The nearest decimal with `scale` digits after the point; nothing when it does not fit 28 digits.
    static std::optional<Decimal> fromDouble(double value, int scale);
    // The same number with another scale; nothing when digits would be lost or it no longer fits.
    std::optional<Decimal> rescaled(int newScale) const;
    // Exactly as stored: all `scale` digits after the point ("1.50000000000"), "-" for negatives.
    std::string toString() const;
    double toDouble() const;
    bool isZero() const { return high == 0 && low == 0; }

    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// A date and time as Jet keeps it: days since 1899-12-30 00:00 as a double; the fraction is the time
// of day (for negative values the fraction still counts forward from midnight, as in OLE dates).
struct DateTime {
    double days = 0;

    static DateTime fromCivil(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
    // The current local time of the machine, as the Windows programs stored it.
    static DateTime nowLocal();
    struct Civil {
        int year, month, day, hour, minute;
        double second;
    };
    Civil toCivil() const;
    // "2003-11-22T22:42:58" (ISO 8601, whole seconds unless there is a fraction).
    std::string toIso() const;
    static std::optional<DateTime> parseIso(std::string_view text);

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Money (Currency) is a 64-bit integer of ten-thousandths.
struct Money {
    std::int64_t tenThousandths = 0;
    std::string toString() const; // "12.3400"
    friend bool operator==(const Money&, const Money&) = default;
};

struct Guid {
    std::array<std::uint8_t, 16> bytes{}; // in file order
    std::string toString() const;         // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
    friend bool operator==(const Guid&, const Guid&) = default;
};

using Bytes = std::vector<std::uint8_t>;

// One column value. The alternative matches the column type:
//   null                  -> std::monostate
//   Boolean               -> bool
//   Byte                  -> std::uint8_t
//   Integer               -> std::int16_t
//   Long                  -> std::int32_t
//   Money                 -> Money
//   Single                -> float
//   Double                -> double
//   DateTime              -> DateTime
//   Text, Memo            -> std::string (UTF-8)
//   Binary, OLE           -> Bytes
//   GUID                  -> Guid
//   Decimal               -> Decimal
// When writing, the engine also converts the obvious neighbours (an int32 into a Byte/Integer/Double/
// Decimal column when it fits, a double into a Decimal column, a string into a Decimal column) and
// refuses anything that does not fit with ErrorKind::InvalidArgument.
using Value = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, Money, float,
                           double, DateTime, std::string, Bytes, Guid, Decimal>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// The values of one row, in the order of the table definition's columns.
using Row = std::vector<Value>;

// Text for display and CSV: numbers in the C locale, dates ISO 8601, Decimal exactly as stored, binary
// as upper-case hex, null as an empty string.
std::string toText(const Value& value);

} // namespace jet
