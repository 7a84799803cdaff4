#pragma once

#include <chrono>
#include <cstdint>

namespace easyusb23xx {

using Clock = std::chrono::steady_clock;

// An open connection to a gauge (real or simulated). Calls return by their deadline. After a failure
// that leaves the connection unusable, broken() turns true and the caller opens a new one.
class Link {
public:
    virtual ~Link() = default;
    // The number of bytes written, 0 when nothing could be written.
    virtual int write(int channel, const std::uint8_t* bytes, int count, Clock::time_point deadline) = 0;
    // The number of bytes read, -1 on failure.
    virtual int read(int channel, std::uint8_t* buffer, int max, Clock::time_point deadline) = 0;
    virtual bool broken() const = 0;
};

} // namespace easyusb23xx
