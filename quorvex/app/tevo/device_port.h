#pragma once

#include "quorvex/monitor/record.h"
#include "suite/tty_port.h"

#include <cstdint>
#include <string>

// The helper's own side of the two terminals it joins: the real device and the pseudo-terminal the
// monitored program opens. Only this file's implementation includes the kernel's termios2 header.
namespace device_port {

// Opens the device for exclusive use as every serial line of the suite is opened, and switches it to raw
// bytes keeping its character frame and hardware flow control. 0 or the errno value (EBUSY when another
// program holds it).
int openDevice(suite::TtyPort& port, const std::string& device);

// The settings a program can give the monitored port, as far as the pseudo-terminal shows them.
struct LineSettings {
    std::uint32_t baud = 0;
    monitor::LineControl control;
    bool rtsCts = false;
    bool xonXoff = false;

    bool operator==(const LineSettings&) const = default;
};

// What the device is set to now.
bool readDevice(int fd, LineSettings& settings);
// Sets the device's speed, frame and flow control.
bool writeDevice(int fd, const LineSettings& settings);

// The settings the program last gave the pseudo-terminal (read through its master). The kernel keeps no
// data bits and no parity-enable flag on a pseudo-terminal, so those come from `device`: the device's own
// data bits, and its parity unless the program chose odd, mark or space, which do show.
LineSettings readProgram(int master, const LineSettings& device);

// Prepares a fresh master: packet mode, extended processing on the slave (so every change of the slave's
// settings arrives as a packet) and the device's speed and stop bits as the slave's starting point.
bool preparePseudoTerminal(int master, const LineSettings& device);
// A program that sets all local flags clears extended processing; this sets it again.
void keepExtendedProcessing(int master);

// Discards the device's pending input and/or output.
void flush(int fd, bool input, bool output);

} // namespace device_port
