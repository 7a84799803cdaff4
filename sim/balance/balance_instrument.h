#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace balancesim {

enum class Layout {
    SignAndDigits, // "NV-ZE" and the RV models: sign character '1' (+) or '0' (-) and a 6-character field
    Stx,           // QT devices: STX, unit digit at 4, sign at 5, integer part at 7..12, fraction from 13
};

enum class Fault { None, Silence, Garbage, LostByte, Slow };

// Where the readings come from: a fixed list cycled through, or a ramp.
struct ValueProfile {
    std::vector<double> list; // used when not empty
    double start = 12.34;
    double step = 0.5;
    double wrapAt = 9000; // a ramp starts over here

    double Next();

private:
    std::size_t index_ = 0;
    double current_ = 0;
    bool started_ = false;
};

struct InstrumentOptions {
    Layout layout = Layout::SignAndDigits;
    int decimals = 2;
    char unitDigit = '5'; // STX layout: 5 kg, 6 lb, 9 HA
    Fault fault = Fault::None;
    ValueProfile values;
    // When set, every reading request is answered with exactly this text (what an instrument with a
    // damaged or unusual display might send), CR LF added over TCP/IP.
    std::string fixedReply;
};

// The instrument's side of the protocol: a request command gets a reading, "I4" the identification,
// "I31 n" and "I31 n \"text\"" read and write header line n.
class BalanceInstrument {
public:
    explicit BalanceInstrument(InstrumentOptions options);

    // The bytes to send for one request. `serial`: serial lines get the 7-byte frame of the
    // sign-and-digits layout (sign, five places, CR), TCP/IP replies end in CR LF. Empty when the
    // instrument stays silent.
    std::string Answer(std::string_view request, bool serial);

    // A reading in the configured layout, without faults applied.
    std::string FormatReading(double value, bool serial) const;

    const std::array<std::string, 5>& HeaderLines() const { return header_; }
    const InstrumentOptions& Options() const { return options_; }

private:
    std::string headerAnswer(std::string_view request);
    std::string applyFault(std::string reply);

    InstrumentOptions options_;
    std::array<std::string, 5> header_{"Pondra balance simulator", "Line 2", "Line 3", "Line 4", "Line 5"};
    std::mt19937 random_{20261213};
};

// Options from the command line: --layout nv|stx, --decimals N, --unit-digit D, --values a,b,c,
// --ramp start:step, --fault none|silence|garbage|lost|slow. False with `error` set on a bad option.
bool ParseInstrumentOption(std::string_view name, std::string_view value, InstrumentOptions& options,
                           std::string& error);

} // namespace balancesim
