#pragma once

#include "suite/serial_line_frame.h"
#include "suite/system_error_text.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A serial line as every program of the suite opens it. Only the Linux file behind this header includes
// the kernel's termios2 header (it clashes with <termios.h>); callers that adjust flags include
// <asm/termbits.h> themselves.

namespace suite {

// An errno value from a read, write or ioctl that means the device has gone: a pulled USB adapter, the
// far end of a pseudo-terminal closed.
bool isDeviceLost(int error);

// One open serial line, held for exclusive use until close() or destruction, which also put back the line
// settings found at open.
class TtyPort {
public:
    TtyPort();
    ~TtyPort();
    TtyPort(TtyPort&& other) noexcept;
    TtyPort& operator=(TtyPort&& other) noexcept;
    TtyPort(const TtyPort&) = delete;
    TtyPort& operator=(const TtyPort&) = delete;

    // Opens the device read/write and non-blocking without making it anyone's controlling terminal, and
    // takes it for exclusive use: flock keeps out every program that asks the same way (root included),
    // TIOCEXCL every other one. Either lock failing fails the open. Returns 0 or the errno value; a port
    // held by another program gives EBUSY.
    int open(const std::string& device);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Raw bytes both ways with the given frame: no line editing, echo, signals, translation or flow
    // control, receiver on, modem status lines ignored, reads return at once. `adjust` may add to the
    // flags (flow control, error marks) before the line is set. Returns 0 or an errno value; EINVAL for a
    // frame no line offers.
    int setRaw(const LineFrame& frame, const std::function<void(termios2&)>& adjust = {});
    // The line's settings as they are now; 0 or an errno value.
    int settings(termios2& tio) const;

    // Throws away what is queued in both directions.
    int purge();
    // Bytes waiting to be read.
    int inputQueue(std::size_t& count) const;
    int setDtr(bool on);
    int setRts(bool on);

    // After poll() reported `revents` for this port: true when the device has gone, that is a hang-up or
    // error with no input left to read.
    bool hungUp(short revents) const;

private:
    int fd_ = -1;
    // The settings found at open, put back at close.
    std::unique_ptr<termios2> saved_;
};

} // namespace suite
