#pragma once

#include "device_control_block.h"

#include <cstddef>
#include <string>

// The tty calls the engine needs, each returning 0 or an errno value. Only this file's Linux
// implementation includes the kernel's termios2 header (it clashes with <termios.h>).
namespace termios_port {

// Opens the device read/write, non-blocking, without becoming its controlling terminal, and takes it for
// exclusive use (flock plus TIOCEXCL). On failure returns -1 and sets `error`.
int OpenExclusive(const std::string& device, int& error);
void Close(int fd);

// Line state to tty and back. `ReadState` starts from `known` and overwrites what the tty reports.
int WriteState(int fd, const DeviceControlBlock& dcb);
int ReadState(int fd, DeviceControlBlock& dcb);

int SetDtr(int fd, bool on);
int SetRts(int fd, bool on);
// TIOCM_* bits of the modem lines.
int ModemLines(int fd, int& lines);
int InputQueue(int fd, std::size_t& count);
int OutputQueue(int fd, std::size_t& count);
int Purge(int fd);

// The driver's counts of line conditions since it was opened. Serial drivers keep them; other ttys
// (pseudo-terminals among them) do not, and then the call fails with ENOTTY or EINVAL.
struct LineConditionCounts {
    int breaks = 0;
    int errors = 0; // framing, parity and overrun errors together

    bool operator==(const LineConditionCounts&) const = default;
};
int LineConditions(int fd, LineConditionCounts& counts);

// An errno value that means the device has gone away: what Windows reports as access denied.
bool IsConnectionLoss(int error);

} // namespace termios_port
