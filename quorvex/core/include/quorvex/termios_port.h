#pragma once

#include "quorvex/device_control_block.h"
#include "suite/tty_port.h"

#include <cstddef>
#include <string>

// The line state block of the engine on a tty, and the tty queries of the status display, each returning
// 0 or an errno value. The port itself is opened, locked and closed by suite::TtyPort. Only this file's
// Linux implementation includes the kernel's termios2 header (it clashes with <termios.h>).
namespace termios_port {

// Line state to tty and back. `ReadState` starts from what `dcb` holds and overwrites what the tty
// reports.
int WriteState(suite::TtyPort& port, const DeviceControlBlock& dcb);
int ReadState(const suite::TtyPort& port, DeviceControlBlock& dcb);

// TIOCM_* bits of the modem lines.
int ModemLines(int fd, int& lines);
int InputQueue(int fd, std::size_t& count);
int OutputQueue(int fd, std::size_t& count);

// The driver's counts of line conditions since it was opened. Serial drivers keep them; other ttys
// (pseudo-terminals among them) do not, and then the call fails with ENOTTY or EINVAL.
struct LineConditionCounts {
    int breaks = 0;
    int errors = 0; // framing, parity and overrun errors together

    bool operator==(const LineConditionCounts&) const = default;
};
int LineConditions(int fd, LineConditionCounts& counts);

} // namespace termios_port
