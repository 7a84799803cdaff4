#pragma once

#include "quorvex/monitor/protocol.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace monitor {

// One connection to the capture helper: what the monitor calls its driver handle. Requests on one
// connection are answered in order; threads that wait at the same time each use their own connection.
class HelperConnection {
public:
    static std::unique_ptr<HelperConnection> connect(const std::filesystem::path& socket);
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    struct Reply {
        std::uint32_t status = 0; // 0 done, otherwise an errno value
        std::vector<std::uint8_t> output;
    };
    enum class Outcome { Replied, Stopped, Lost };
    // Sends one request and waits for its reply. Stopped when `stopFd` (an eventfd or pipe, -1 for none)
    // became readable first; Lost when the helper has gone.
    Outcome request(ControlCode code, std::span<const std::uint8_t> input, Reply& reply, int stopFd = -1);

    // A request whose reply must be a 4-byte word; false when it failed in any way.
    bool requestWord(ControlCode code, std::span<const std::uint8_t> input, std::uint32_t& word);

private:
    explicit HelperConnection(int fd) : fd_(fd) {}
    int fd_;
};

// Connects to the helper; when nothing answers, starts `helperProgram` (detached, in a session of its own)
// and connects again, up to three times. Null when it could not be reached.
std::unique_ptr<HelperConnection> loadHelper(const std::filesystem::path& helperProgram,
                                             const std::filesystem::path& socket);

} // namespace monitor
