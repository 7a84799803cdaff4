/*
 * Turns a command line into StartOptions: each argument after the program name is read as
 * name=value, or as a --name whose value is the next argument, and is then checked against the
 * four known options. The first bad value or unknown name sets error and stops parsing, so later
 * arguments are never looked at and fields already set keep their values.
 */
#include "quorvex/start_options.h"

#include <charconv>

namespace {

template <typename Number>
std::optional<Number> ParseNumber(const std::string& text, Number low, Number high) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<int> ParsePort(const std::string& text) {
    // Needs the prefix COM or com plus at least one more character: "COM7" gives 7, "COM07" also
    // gives 7, and "COM0" and "Com7" give nullopt.
    if (text.size() < 4 || (text.compare(0, 3, "COM") != 0 && text.compare(0, 3, "com") != 0))
        return std::nullopt;
    return ParseNumber<int>(text.substr(3), 1, 255);
}

} // namespace

StartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
    StartOptions options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string name = argument;
        std::string value;
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        } else if (name.starts_with("--") && i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        if (name == "--port") {
            options.port = ParsePort(value);
            if (!options.port)
                options.error = "--port takes a port name COM1 to COM255, not \"" + value + "\".";
        } else if (name == "--baud") {
            options.baud = ParseNumber<std::uint32_t>(value, 1, 2147483647);
            if (!options.baud)
                options.error = "--baud takes a baud rate from 1 to 2147483647, not \"" + value + "\".";
        } else if (name == "--log") {
            options.log = value;
            if (value.empty())
                options.error = "--log takes the name of the log file.";
        } else if (name == "--monitor") {
            options.monitor = ParsePort(value);
            if (!options.monitor)
                options.error = "--monitor takes a port name COM1 to COM255, not \"" + value + "\".";
        } else {
            options.error = "Unknown option \"" + argument + "\".";
        }
        if (!options.error.empty())
            break;
    }
    return options;
}
