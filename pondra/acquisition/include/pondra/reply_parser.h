#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pondra {

// What a parser makes of a reply: a cleaned decimal text that may start with "-", the digits after the
// point to show, and the unit text.
struct Reading {
    std::string valueText;
    std::int16_t decimals = 0;
    std::string unit;

    bool operator==(const Reading&) const = default;
};

// Unit codes kept in measurement records.
inline constexpr int kUnitNone = 0;
inline constexpr int kUnitKg = 1;
inline constexpr int kUnitHA = 2;
inline constexpr int kUnitLb = 3;
inline constexpr int kUnitKN = 4;

int UnitCode(std::string_view unitText);
// "" for 0 and for codes outside the table.
std::string_view UnitText(int code);

// The TCP/IP reply text as the parsers see it: every CR ends the text.
std::string CutAtCarriageReturn(std::string_view received);

// Single request of a series (TCP/IP): "NV-ZE" sign-and-digits and "QT" STX replies.
std::optional<Reading> ParseSeriesSingle(std::string_view reply, std::string_view deviceName);
// Periodic requests of a series and its serial replies: "NV-ZE" only.
std::optional<Reading> ParseSeriesPeriodic(std::string_view reply, std::string_view deviceName);
// The transfer dialog: "NV-ZE" and the RV models; no decimals count is produced. The value field runs
// from index 1 to the line end, at most six characters, so the typed value is the one a series stores.
std::optional<Reading> ParseTransfer(std::string_view reply, std::string_view deviceName);

// True for the RV models in either spelling of the trailing k.
bool IsRvModel(std::string_view deviceName);

// The standard text-to-double reading: leading white space, sign, digits, point, exponent, stopping at
// the first other character; no number gives 0. Independent of the locale.
double TextToDouble(std::string_view text);

// A value field that is a number as a whole: optional blanks around it, an optional sign, digits with at
// most one point. Anything else (letters, a second sign, an exponent, "inf") gives nothing.
std::optional<double> WholeValue(std::string_view text);

// A reading kept as a record: the checks every series applies before it stores a reading.
struct AcceptedReading {
    double value = 0;
    std::int16_t decimals = 0;
    std::int16_t unit = 0;
};
inline constexpr double kValueLimit = 100000.0;
std::optional<AcceptedReading> AcceptReading(const Reading& reading, bool unitCheck);

// Frames serial bytes of sign-and-digits instruments into 7-character replies. A buffer that starts
// with CR (a byte was lost and the frame slipped) swallows 178 characters before framing resumes.
class SerialReplyAssembler {
public:
    static constexpr std::size_t kFrameLength = 7;
    static constexpr std::size_t kDiscardLength = 178;
    static constexpr unsigned char kShiftIn = 0x0F;

    // `ignoreShiftIn`: the series view also drops 0x0F. Returns a complete reply when one is framed.
    std::optional<std::string> Feed(unsigned char byte, std::string_view deviceName, bool ignoreShiftIn);

    void Clear() { buffer_.clear(); }
    void ClearDiscard() { discarding_ = false; }
    const std::string& Buffer() const { return buffer_; }
    bool Discarding() const { return discarding_; }

private:
    std::string buffer_;
    bool discarding_ = false;
};

} // namespace pondra
