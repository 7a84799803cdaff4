#pragma once

#include "easyusb23xx_wire.h"
#include "link.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace easyusb23xx {

// The gauge simulator over a Unix stream socket. Packets the simulator sends for another channel than the
// one being read wait in that channel's queue, as data waits in a device's endpoint.
class SimLink final : public Link {
public:
    // Nothing when the simulator cannot be reached by the deadline.
    static std::unique_ptr<SimLink> connect(const std::string& socketPath, Clock::time_point deadline);
    ~SimLink() override;
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    int write(int channel, const std::uint8_t* bytes, int count, Clock::time_point deadline) override;
    int read(int channel, std::uint8_t* buffer, int max, Clock::time_point deadline) override;
    // Also true once the simulator has closed its end, so a restarted simulator is found on the next call.
    bool broken() const override;

private:
    explicit SimLink(int fd) : fd_(fd) {}
    void close();
    // Waits for `events` on the socket until the deadline; false on time-out or error.
    bool waitFor(short events, Clock::time_point deadline);

    int fd_ = -1;
    wire::PacketReader reader_;
    std::array<std::deque<std::vector<std::uint8_t>>, wire::channelCount> pending_;
};

} // namespace easyusb23xx
