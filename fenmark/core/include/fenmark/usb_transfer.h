#pragma once

#include <chrono>
#include <functional>

namespace fenmark {

// The two calls of the gauge's USB transfer library, and the pause a parameter write makes between its
// acknowledgement and the block. The program binds the library; tests may bind anything with the same
// call behaviour.
struct UsbTransfer {
    // channel, bytes, count, time-out in ms -> number of bytes written
    std::function<int(int, const unsigned char*, int, int)> write;
    // channel, buffer, maximum count, time-out in ms -> -1 on failure, else the number of bytes read
    std::function<int(int, unsigned char*, int, int)> read;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Why the last failed call failed, as an errno value (EACCES: the gauge is there but this user may
    // not open it); 0 when unknown. May be left unset.
    std::function<int()> lastError;
};

} // namespace fenmark
