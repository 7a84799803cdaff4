/*
 * Simulates the instrument side of the balance protocol. Answer strips line ends from a request,
 * then handles silence, header commands and a fixed reply in that order. Otherwise it formats the
 * next value from the ValueProfile and passes it through applyFault. The profile's position is
 * state kept between calls, so each reading request advances it. Header lines live in a five-entry
 * array that I31 reads and writes, and ParseInstrumentOption fills InstrumentOptions from one
 * command-line name and value.
 */
#include "balance_instrument.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace balancesim {

// A non-empty list takes precedence, with index_ counting on and wrapping by modulo. Ramp example
// with start 12.34 and step 0.5: 12.34, 12.84, 13.34 and so on, until a returned value reaches
// wrapAt; the call after that returns 12.34 again.
double ValueProfile::Next() {
    if (!list.empty())
        return list[index_++ % list.size()];
    if (!started_ || current_ >= wrapAt) {
        current_ = start;
        started_ = true;
    } else {
        current_ += step;
    }
    return current_;
}

BalanceInstrument::BalanceInstrument(InstrumentOptions options) : options_(std::move(options)) {}

std::string BalanceInstrument::FormatReading(double value, bool serial) const {
    char field[64];
    double magnitude = std::fabs(value);
    if (options_.layout == Layout::SignAndDigits) {
        // On the serial line the instruments send seven bytes: the sign, a five-place field and CR.
        // Over TCP/IP the field has six places and the reply ends in CR LF.
        const int places = serial ? 5 : 6;
        // Example with two decimals: on serial, 12.34 formats as "12.34" and the reply is
        // "112.34\r", while -3.5 gives " 3.50" and "0 3.50\r". Over TCP, 12.34 gives "1
        // 12.34\r\n".
        std::snprintf(field, sizeof field, "%*.*f", places, options_.decimals, magnitude);
        std::string text(field);
        if (text.size() > static_cast<std::size_t>(places))
            text.resize(static_cast<std::size_t>(places)); // larger values lose their last digits
        std::string reply = (value < 0 ? "0" : "1") + text;
        return reply + (serial ? "\r" : "\r\n");
    }
    // The decimals option has no effect in this layout: there are always two fraction digits.
    // Example: 123.456 becomes 12346 hundredths, the integer field is "   123" and the fraction is
    // "46". With unit digit 5 the reply is STX, "GS 50    12346" and CR LF. The modulo keeps the
    // integer part to six places.
    long hundredths = std::lround(magnitude * 100);
    std::snprintf(field, sizeof field, "%6ld", hundredths / 100 % 1000000);
    std::string reply = "\x02GS ";
    reply += options_.unitDigit;
    reply += value < 0 ? '1' : '0';
    reply += ' ';
    reply += field;
    std::snprintf(field, sizeof field, "%02ld", hundredths % 100);
    reply += field;
    reply += "\r\n";
    return reply;
}

std::string BalanceInstrument::Answer(std::string_view request, bool serial) {
    while (!request.empty() && (request.back() == '\r' || request.back() == '\n'))
        request.remove_suffix(1);
    // Checked before the header commands, so a silent instrument answers I4 and I31 with nothing
    // either.
    if (options_.fault == Fault::Silence)
        return {};
    if (request == "I4" || request.starts_with("I31"))
        return headerAnswer(request);
    // A fixed reply skips both the value profile and applyFault, so Garbage and LostByte leave it
    // untouched and the readings do not advance.
    if (!options_.fixedReply.empty())
        return serial ? options_.fixedReply : options_.fixedReply + "\r\n";
    return applyFault(FormatReading(options_.values.Next(), serial));
}

std::string BalanceInstrument::headerAnswer(std::string_view request) {
    if (request == "I4")
        return "I4 A \"BS-SIM-01\"\r\n";
    // "I31 n" reads line n, "I31 n \"text\"" writes it.
    std::string rest(request.substr(3));
    std::istringstream in(rest);
    int line = 0;
    if (!(in >> line) || line < 1 || line > 5)
        return "I31 L\r\n";
    auto quote = rest.find('"');
    std::string& stored = header_[static_cast<std::size_t>(line - 1)];
    if (quote == std::string::npos)
        return "I31 A " + std::to_string(line) + " \"" + stored + "\"\r\n";
    auto end = rest.rfind('"');
    if (end == quote)
        return "I31 L\r\n";
    stored = rest.substr(quote + 1, end - quote - 1);
    return "I31 A\r\n";
}

std::string BalanceInstrument::applyFault(std::string reply) {
    switch (options_.fault) {
    case Fault::Garbage:
        // Every byte, CR and LF included, becomes a printable ASCII character, so the frame loses
        // its terminator. random_ has a fixed seed, so the same sequence of garbage repeats on
        // each run.
        for (char& c : reply)
            c = static_cast<char>(std::uniform_int_distribution<int>(0x21, 0x7E)(random_));
        return reply;
    case Fault::LostByte:
        // Drops the third byte; for example "112.34\r" becomes "11.34\r".
        if (reply.size() > 2)
            reply.erase(2, 1);
        return reply;
    // Slow also passes through unchanged here; its delay is applied outside this class.
    default:
        return reply;
    }
}

bool ParseInstrumentOption(std::string_view name, std::string_view value, InstrumentOptions& options,
                           std::string& error) {
    std::string text(value);
    if (name == "--layout") {
        if (value == "nv")
            options.layout = Layout::SignAndDigits;
        else if (value == "stx")
            options.layout = Layout::Stx;
        else
            error = "layout must be nv or stx";
    } else if (name == "--decimals") {
        // atoi yields 0 for text that is not a number, and 0 passes the range check.
        options.decimals = std::atoi(text.c_str());
        if (options.decimals < 0 || options.decimals > 4)
            error = "decimals must be 0 to 4";
    } else if (name == "--unit-digit") {
        if (value.size() != 1)
            error = "unit digit is one character";
        else
            options.unitDigit = value[0];
    } else if (name == "--values") {
        std::istringstream in(text);
        std::string item;
        // A later --values replaces an earlier list. strtod turns an item it cannot parse into 0.
        // Because --ramp never clears the list, any --values on the command line wins over --ramp.
        options.values.list.clear();
        while (std::getline(in, item, ','))
            options.values.list.push_back(std::strtod(item.c_str(), nullptr));
        if (options.values.list.empty())
            error = "values needs at least one number";
    } else if (name == "--ramp") {
        if (std::sscanf(text.c_str(), "%lf:%lf", &options.values.start, &options.values.step) != 2)
            error = "ramp is start:step";
    } else if (name == "--reply") {
        options.fixedReply = text;
        if (text.empty())
            error = "reply needs a text";
    } else if (name == "--fault") {
        if (value == "none")
            options.fault = Fault::None;
        else if (value == "silence")
            options.fault = Fault::Silence;
        else if (value == "garbage")
            options.fault = Fault::Garbage;
        else if (value == "lost")
            options.fault = Fault::LostByte;
        else if (value == "slow")
            options.fault = Fault::Slow;
        else
            error = "fault must be none, silence, garbage, lost or slow";
    } else {
        error = "unknown option " + std::string(name);
    }
    // Success is judged only by error being empty, so the caller must pass an empty string.
    return error.empty();
}

} // namespace balancesim
