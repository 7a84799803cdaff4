#pragma once

#include <string>
#include <string_view>

namespace suite {
class TtyPort;
}

namespace pondra::detail {

// The line settings an interface string asks for, read the way the system's builder of port state
// blocks reads "baud= parity= data= stop=" items: any baud rate, parity N/O/E/M/S, 4 to 8 data bits and
// 1, 1.5 or 2 stop bits.
struct LineSettings {
    unsigned baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    double stopBits = 1;
};

// False when an item cannot be read (the builder's failure).
bool BuildLineSettings(std::string_view interfaceString, LineSettings& settings);

// Applies the settings to an open terminal (raw mode, receiver on, no modem control wait). Returns 0 or
// the errno value of the refusal (EINVAL for 4 data bits, which no terminal line offers).
int ApplyLineSettings(suite::TtyPort& port, const LineSettings& settings);

// What the terminal is set to now (for checks); false when it cannot be read.
bool ReadLineSettings(int fd, LineSettings& settings);

} // namespace pondra::detail
