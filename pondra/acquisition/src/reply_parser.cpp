/*
 * Turns raw instrument replies into Readings, which hold the value text, the decimals sent and the
 * unit text. The model name decides the layout: ParseSeriesSingle handles NV-ZE and QT replies,
 * ParseSeriesPeriodic handles NV-ZE, and ParseTransfer handles RV models with a K suffix and
 * NV-ZE. AcceptReading then checks the unit and turns the value text into a bounded number through
 * WholeValue. SerialReplyAssembler builds NV replies byte by byte into fixed-length frames before
 * they reach these parsers.
 */
#include "pondra/reply_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace pondra {

namespace {

constexpr char kStx = 0x02;

// Returns empty where substr would throw for a start past the end, so short replies give an empty
// field instead of an exception.
std::string_view slice(std::string_view text, std::size_t from, std::size_t count = std::string_view::npos) {
    if (from >= text.size())
        return {};
    return text.substr(from, count);
}

// Drops leading blanks and zeros. For example, "  012.5" gives "12.5", "000.50" gives ".50", and
// an all-zero field gives an empty string.
std::string stripBlanksAndZeros(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '0'))
        ++i;
    return std::string(text.substr(i));
}

// The digits the instrument sent after its point, so that a value is shown as it was received.
std::int16_t decimalsSent(std::string_view valueText) {
    // Counts only the digits after the first point, so "12.50" gives 2 and "12" gives 0.
    auto at = valueText.find('.');
    if (at == std::string_view::npos)
        return 0;
    auto digits = std::count_if(valueText.begin() + static_cast<std::ptrdiff_t>(at) + 1, valueText.end(),
                                [](char c) { return c >= '0' && c <= '9'; });
    return static_cast<std::int16_t>(digits);
}

// The value field of a sign-and-digits reply as the transfer types it: from index 1 to the line end, at
// most six characters (TCP/IP replies carry six places, serial frames five and their CR). A character
// written in several UTF-8 bytes counts once and is never cut apart.
std::string_view transferValueField(std::string_view reply) {
    constexpr int kFieldCharacters = 6;
    std::size_t end = 1;
    // Stops at CR or LF, so "1 12.5\r" yields " 12.5". Bytes of the form 10xxxxxx are stepped over
    // with the byte before them, so a multi-byte character uses one of the six places.
    for (int taken = 0; taken < kFieldCharacters && end < reply.size(); ++taken) {
        if (reply[end] == '\r' || reply[end] == '\n')
            break;
        ++end;
        while (end < reply.size() && (static_cast<unsigned char>(reply[end]) & 0xC0) == 0x80)
            ++end;
    }
    return slice(reply, 1, end - 1);
}

void finishSignAndDigits(std::string& value, std::string_view reply) {
    if (value.starts_with('.'))
        value.insert(value.begin(), '0');
    // Callers reject an empty reply first, so front() always has a character to read.
    if (reply.front() == '0') // the sign character "0" means negative
        value.insert(value.begin(), '-');
}

} // namespace

int UnitCode(std::string_view unit) {
    if (unit == "kg")
        return kUnitKg;
    if (unit == "HA")
        return kUnitHA;
    if (unit == "lb")
        return kUnitLb;
    if (unit == "kN")
        return kUnitKN;
    return kUnitNone;
}

// Any code other than the four known ones, including kUnitNone, gives an empty text, so
// UnitCode(UnitText(c)) gives c back for the four known units.
std::string_view UnitText(int code) {
    switch (code) {
    case kUnitKg:
        return "kg";
    case kUnitHA:
        return "HA";
    case kUnitLb:
        return "lb";
    case kUnitKN:
        return "kN";
    default:
        return "";
    }
}

// Without a CR the whole text is returned.
std::string CutAtCarriageReturn(std::string_view received) {
    return std::string(received.substr(0, received.find('\r')));
}

bool IsRvModel(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kModels{"RV-10",  "RV-20",  "RV-50",   "RV-100",
                                                             "RV-200", "RV-500", "RV-1000", "RV-2000"};
    // The name must end in K or k with a listed stem, so "RV-100K" matches and "RV-100" does not.
    if (name.size() < 2 || (name.back() != 'K' && name.back() != 'k'))
        return false;
    std::string_view stem = name.substr(0, name.size() - 1);
    for (auto model : kModels) {
        if (stem == model)
            return true;
    }
    return false;
}

std::optional<Reading> ParseSeriesSingle(std::string_view reply, std::string_view name) {
    if (reply.empty())
        return std::nullopt;
    Reading r;
    // Among NV models only NV-ZE is read, with its value taken from the six characters after the
    // sign character.
    if (name.starts_with("NV")) {
        if (name != "NV-ZE")
            return std::nullopt;
        r.valueText = stripBlanksAndZeros(slice(reply, 1, 6));
        finishSignAndDigits(r.valueText, reply);
        r.decimals = decimalsSent(r.valueText);
        r.unit = "HA";
        return r;
    }
    if (name.starts_with("QT")) {
        if (reply.front() != kStx)
            return std::nullopt;
        r.decimals = 2;
        // A QT frame carries six integer places from index 7 and the fraction in everything after
        // index 13. For example, "001234" and "56" give "001234.56", which becomes "1234.56".
        std::string text = std::string(slice(reply, 7, 6)) + "." + std::string(slice(reply, 13));
        r.valueText = stripBlanksAndZeros(text);
        // An unknown unit digit leaves r.unit as it was, so AcceptReading with its unit check
        // later refuses the reading.
        char unitDigit = reply.size() > 4 ? reply[4] : '\0';
        if (unitDigit == '5')
            r.unit = "kg";
        else if (unitDigit == '6')
            r.unit = "lb";
        else if (unitDigit == '9')
            r.unit = "HA";
        if (r.valueText.starts_with('.'))
            r.valueText.insert(r.valueText.begin(), '0');
        if (reply.size() > 5 && reply[5] == '1')
            r.valueText.insert(r.valueText.begin(), '-');
        return r;
    }
    return std::nullopt;
}

std::optional<Reading> ParseSeriesPeriodic(std::string_view reply, std::string_view name) {
    if (reply.empty() || !name.starts_with("NV"))
        return std::nullopt;
    if (name != "NV-ZE" || reply.size() < 2)
        return std::nullopt;
    Reading r;
    r.unit = "HA";
    // An all-zero field is turned into "." and then into "0." (or "-0."), so a zero reading still
    // gives a value text.
    r.valueText = stripBlanksAndZeros(slice(reply, 1, 6));
    if (r.valueText.empty())
        r.valueText = ".";
    finishSignAndDigits(r.valueText, reply);
    r.decimals = decimalsSent(r.valueText);
    return r;
}

std::optional<Reading> ParseTransfer(std::string_view reply, std::string_view name) {
    if (reply.empty())
        return std::nullopt;
    Reading r;
    if (IsRvModel(name))
        r.unit = "kN";
    else if (name == "NV-ZE")
        r.unit = "HA";
    else
        return std::nullopt;
    // Unlike the other parsers, decimals is not set here and keeps its default value.
    r.valueText = stripBlanksAndZeros(transferValueField(reply));
    finishSignAndDigits(r.valueText, reply);
    return r;
}

// Leading white space and one sign are skipped, and anything from_chars cannot read gives 0. For
// example, "  -12.5" gives -12.5, while "." and "abc" give 0.
double TextToDouble(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    auto begin = text.data() + i;
    auto result = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc{}) {
        // "." alone or "5." style texts: from_chars reads "5." itself, a lone point is no number.
        return 0;
    }
    return negative ? -value : value;
}

std::optional<double> WholeValue(std::string_view text) {
    // A serial frame's value field runs to its CR, and a TCP/IP line may end in CR LF.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Trims blanks, CR and LF from both ends before checking, so " -12.50\r" gives -12.5.
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits with at most one point, and at least one digit: no exponent, no "inf" or "nan".
    std::size_t digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    // A text with no digit, such as "." or "-", or with more than one point, such as "1.2.3", is
    // no value.
    if (digits == 0 || points > 1)
        return std::nullopt;
    double value = 0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Requires from_chars to consume the whole text, so a value too large to hold is refused too.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<AcceptedReading> AcceptReading(const Reading& reading, bool unitCheck) {
    AcceptedReading accepted;
    accepted.unit = static_cast<std::int16_t>(UnitCode(reading.unit));
    // With the check on, an unknown unit text refuses the reading before its value is looked at.
    if (unitCheck && accepted.unit == kUnitNone)
        return std::nullopt;
    // Only a value field that is a number from end to end is a reading: noise on the line ("X9Y") is
    // no reading of zero, nor of nine.
    const auto value = WholeValue(reading.valueText);
    // Only a value at or above kValueLimit is refused here.
    if (!value || *value >= kValueLimit)
        return std::nullopt;
    accepted.value = *value;
    accepted.decimals = reading.decimals;
    return accepted;
}

std::optional<std::string> SerialReplyAssembler::Feed(unsigned char byte, std::string_view name,
                                                      bool ignoreShiftIn) {
    // Only NV models are assembled, and any other name never produces a frame.
    if (!name.starts_with("NV"))
        return std::nullopt;
    if (ignoreShiftIn && byte == kShiftIn)
        return std::nullopt;
    buffer_.push_back(static_cast<char>(byte));
    // A frame that starts with CR puts the assembler into discard mode. It then swallows bytes
    // until kDiscardLength of them have gathered and starts afresh with the next byte.
    if (buffer_.front() == '\r')
        discarding_ = true;
    if (discarding_) {
        if (buffer_.size() >= kDiscardLength) {
            buffer_.clear();
            discarding_ = false;
        }
        return std::nullopt;
    }
    if (buffer_.size() == kFrameLength) {
        std::string reply = std::move(buffer_);
        // The clear after the move puts buffer_ into a known empty state for the next frame.
        buffer_.clear();
        return reply;
    }
    return std::nullopt;
}

} // namespace pondra
