/*
 * Turns the simulator's command line into SimulatorOptions, or into a help request or an error
 * message in ParsedOptions. Each option that takes a value is a map entry whose setter parses the
 * text, stores it and returns whether it was good. parseOptions builds a getopt_long table from
 * that map plus three flags, walks the words once and stops at the first problem. Only after every
 * option is read does it apply the unit and build the force profile from name, amplitude and
 * period, reading the CSV file if one is named.
 */
#include "options.h"

#include "easyusb23xx_wire.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <getopt.h>

namespace gaugesim {
namespace {

// Accepts only text that from_chars consumes whole: "12x", " 1" and "" give nullopt, and so does
// "-1" for unsigned types.
template <typename T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// One or two hex digits with no prefix, so the result always fits a byte: "3a" gives 0x3A, while
// "130" and "0x3" are refused.
std::optional<std::uint8_t> parseHexByte(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 2 || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

} // namespace

std::string usage() {
    return R"(Usage: gaugesim [OPTION]...
Plays a force gauge for the gauge's USB transfer library (EASYUSB23XX=sim:PATH).

  --socket PATH        Unix socket to serve (default $XDG_RUNTIME_DIR/gaugesim.sock)
  --model NAME         model name, three characters (default GS1)
  --sensor NUMBER      sensor number, 0..16777215 (default 500)
  --unit UNIT          N, kgf, Lbf, ozf, KN, T, KLbf or Kozf (default N)
  --unit-bytes PP:CC   unit prefix and unit code bytes in hex, e.g. 32:30 or 30:34
  --decimals D         decimals of the readings, 0..9 (default 2)
  --up-limit X         up limit (default 450.0)
  --down-limit X       down limit (default 10.0)
  --g X                gravitational acceleration (default 9.80)
  --area X             material sectional area in mm2 (default 100.0)
                       Numbers are kept with the decimals they are given with; at most five hex
                       digits (1048575) and nine decimals.
  --no-zero            the gauge refuses the zero command (zero-permitted byte 0x30)
  --profile P          tensile, sine, ramp, hold or csv:FILE (default tensile); a CSV file has lines
                       "seconds,newtons" or one force per 0.1 s, and is repeated
  --amplitude F        top force of the profile in newtons, the level for hold
                       (default 0.8 x sensor number)
  --period S           seconds per cycle of tensile, sine and ramp (default 20)
  --negative           turn the force around (compression): readings are negative
  --fault NAME         misbehave; may be given more than once:
                         wrong-header  status frames start with 5A
                         zero-frame    status frames are all zeros
                         short-frame   status frames stop after 64 bytes
                         no-answer     status frames are never sent
                         bad-ack       the parameter write is acknowledged with 15, not 01
                         no-ack        the parameter write is not acknowledged
                         slow          every answer is late (by --reply-delay, else 3000 ms)
  --reply-delay MS     delay every answer by MS milliseconds (default 0)
  --wake-after S       after the switch-off command, answer again after S seconds
                       (default: stay off until SIGUSR1 or a restart)
  --help               show this text

Readings are in the gauge's unit, converted from the profile's newtons. Commands: 11 read status,
33 zero (reading and peak), 44 switch off, 22 parameter write (acknowledgement, then 127 bytes).
SIGUSR1 switches a switched-off gauge on again; SIGTERM and SIGINT stop the simulator.
)";
}

// The socket path, profile name and period get their defaults here. The amplitude stays unset so
// that its default can follow the sensor number, wherever --sensor stands on the line.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions result;
    SimulatorOptions options;
    options.server.socketPath = easyusb23xx::wire::defaultSocketPath();
    std::string profileName = "tensile";
    std::optional<double> amplitude;
    double period = 20;
    std::optional<UnitBytes> unit;

    // Makes a setter bound to one Numeric field; numericFromText decides which forms are allowed,
    // and a bad value leaves the field as it was.
    const auto numeric = [&](Numeric& target) {
        return [&target](const std::string& value) {
            const auto number = numericFromText(value);
            if (number)
                target = *number;
            return number.has_value();
        };
    };
    using Setter = std::function<bool(const std::string&)>;
    // Iteration is sorted by name, so getopt codes follow alphabetical order and not the order
    // written here. Some setters store before they check (--socket, --model, --profile); that does
    // not matter, because a false return ends parsing with an error.
    const std::map<std::string, Setter, std::less<>> valued{
        {"--socket",
         [&](const std::string& v) {
             options.server.socketPath = v;
             return !v.empty();
         }},
        {"--model",
         [&](const std::string& v) {
             options.settings.model = v;
             return v.size() == 3;
         }},
        {"--sensor",
         [&](const std::string& v) {
             // Three bytes' worth: 0..16777215 (0xFFFFFF).
             const auto n = parseNumber<std::uint32_t>(v);
             if (n && *n <= 0xFFFFFF)
                 options.settings.sensor = *n;
             return n && *n <= 0xFFFFFF;
         }},
        {"--unit",
         [&](const std::string& v) {
             // --unit and --unit-bytes both write unit, so the later one on the line wins; it
             // reaches settings only after the loop.
             unit = unitFromText(v);
             return unit.has_value();
         }},
        {"--unit-bytes",
         [&](const std::string& v) {
             // The prefix byte comes before the colon and the code byte after it, so "32:30" gives
             // 0x32 and 0x30; without a colon the code is missing and the value is refused.
             const auto colon = v.find(':');
             const auto prefix = parseHexByte(v.substr(0, colon));
             const auto code = colon == std::string::npos ? std::nullopt : parseHexByte(v.substr(colon + 1));
             if (prefix && code)
                 unit = UnitBytes{*prefix, *code};
             return prefix && code;
         }},
        {"--decimals",
         [&](const std::string& v) {
             const auto d = parseNumber<int>(v);
             if (d && *d >= 0 && *d <= 9)
                 options.settings.decimals = *d;
             return d && *d >= 0 && *d <= 9;
         }},
        {"--up-limit", numeric(options.settings.upLimit)},
        {"--down-limit", numeric(options.settings.downLimit)},
        {"--g", numeric(options.settings.gravity)},
        {"--area", numeric(options.settings.area)},
        {"--profile",
         [&](const std::string& v) {
             profileName = v;
             // Only the name is checked here; a csv: file is opened after all options, so a bad
             // option is reported before a missing file.
             return v == "tensile" || v == "sine" || v == "ramp" || v == "hold" || v.starts_with("csv:");
         }},
        {"--amplitude",
         [&](const std::string& v) {
             amplitude = parseNumber<double>(v);
             // from_chars can yield infinity or NaN, which are refused here.
             return amplitude && std::isfinite(*amplitude);
         }},
        {"--period",
         [&](const std::string& v) {
             const auto p = parseNumber<double>(v);
             if (p && *p > 0)
                 period = *p;
             return p && *p > 0;
         }},
        {"--fault",
         [&](const std::string& v) {
             const auto fault = faultFromName(v);
             if (fault)
                 options.server.faults.insert(*fault);
             return fault.has_value();
         }},
        {"--reply-delay",
         [&](const std::string& v) {
             const auto ms = parseNumber<int>(v);
             if (ms && *ms >= 0)
                 options.server.replyDelay = std::chrono::milliseconds{*ms};
             return ms && *ms >= 0;
         }},
        {"--wake-after",
         [&](const std::string& v) {
             const auto s = parseNumber<double>(v);
             if (s && *s >= 0)
                 options.server.wakeAfter = std::chrono::milliseconds{std::llround(*s * 1000)};
             return s && *s >= 0;
         }},
    };

    // getopt_long wants a mutable argv; its option table is built from the setters above. "+" stops at the
    // first word that is no option, which is reported, so argv is never reordered.
    std::vector<std::string> words;
    // words[0] stands in the program-name slot that getopt_long skips. The char* pointers stay
    // valid because words is not changed after this.
    words.reserve(arguments.size() + 1);
    words.emplace_back("gaugesim");
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // Codes of 256 and up cannot clash with 'h' or with getopt's '?' and ':' returns. Valued
    // options get kFirstValued plus their index in setterOf, which is how a returned code finds
    // its setter.
    enum : int { kHelp = 'h', kNegative = 256, kNoZero, kFirstValued };
    std::vector<const Setter*> setterOf;
    std::vector<option> table{{"help", no_argument, nullptr, kHelp},
                              {"negative", no_argument, nullptr, kNegative},
                              {"no-zero", no_argument, nullptr, kNoZero}};
    for (const auto& [name, setter] : valued) {
        // The + 2 drops the leading "--"; the pointer is into a map key, and the map outlives
        // table.
        table.push_back({name.c_str() + 2, required_argument, nullptr, kFirstValued + int(setterOf.size())});
        setterOf.push_back(&setter);
    }
    // getopt_long needs an all-zero entry to end the table.
    table.push_back({nullptr, 0, nullptr, 0});

    const auto nameOf = [&](int code) -> std::string {
        for (const auto& o : table)
            if (o.name && o.val == code)
                return std::string("--") + o.name;
        return {};
    };
    const int argc = int(words.size());
    optind = 0; // start afresh: the parser is used more than once in a process
    // Keeps getopt from printing messages of its own; the errors are built below.
    opterr = 0;
    for (;;) {
        // The word about to be read, kept so an unknown option can be quoted. When optind is 0
        // this is the first call, which reads words[1].
        const int previous = optind == 0 ? 1 : optind;
        // "+" stops at the first non-option, ":" makes a missing value return ':' instead of '?',
        // and "h" lets -h act like --help.
        const int code = getopt_long(argc, argv.data(), "+:h", table.data(), nullptr);
        if (code == -1)
            break;
        if (code == kHelp) {
            result.help = true;
            return result;
        }
        if (code == ':') {
            result.error = nameOf(optopt) + " needs a value";
            return result;
        }
        // '?' means either an unknown option or a flag given a value with "=". optopt tells the
        // two apart: it holds the flag's code in the second case. Cutting at '=' makes
        // "--negative=1" read "--negative takes no value".
        if (code == '?') {
            const std::string word = words[std::size_t(previous)];
            const bool takesNoValue = optopt == kHelp || optopt == kNegative || optopt == kNoZero;
            result.error = takesNoValue ? word.substr(0, word.find('=')) + " takes no value"
                                        : "unknown option " + word.substr(0, word.find('='));
            return result;
        }
        if (code == kNegative) {
            options.negative = true;
            continue;
        }
        if (code == kNoZero) {
            options.settings.zeroPermitted = false;
            continue;
        }
        // Only valued options get this far, so optarg is set and code - kFirstValued indexes
        // setterOf.
        const std::string value = optarg;
        if (!(*setterOf[std::size_t(code - kFirstValued)])(value)) {
            result.error = "bad value for " + nameOf(code) + ": " + value;
            return result;
        }
    }
    // With "+", a non-option word ends the loop with optind on it: "gaugesim foo" reports "unknown
    // option foo".
    if (optind < argc) {
        result.error = "unknown option " + words[std::size_t(optind)];
        return result;
    }
    if (unit)
        options.settings.unit = *unit;

    // The default is 0.8 times the sensor number, so sensor 500 gives 400 N. A CSV profile ignores
    // both amplitude and period.
    const double top = amplitude.value_or(0.8 * options.settings.sensor);
    if (profileName == "tensile")
        options.profile = ForceProfile::tensile(top, period);
    else if (profileName == "sine")
        options.profile = ForceProfile::sine(top, period);
    else if (profileName == "ramp")
        options.profile = ForceProfile::ramp(top, period);
    else if (profileName == "hold")
        options.profile = ForceProfile::hold(top);
    else {
        // Drops "csv:"; an empty name fails to open and is reported.
        const std::string file = profileName.substr(4);
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            result.error = "cannot read " + file;
            return result;
        }
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string problem;
        auto table = ForceProfile::fromTable(text, &problem);
        if (!table) {
            result.error = file + ": " + problem;
            return result;
        }
        options.profile = std::move(*table);
    }
    // options is set only on success, so error stays empty then.
    result.options = std::move(options);
    return result;
}

} // namespace gaugesim
