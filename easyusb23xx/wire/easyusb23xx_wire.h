#pragma once

// How transfers travel between the library's simulator backend and the gauge simulator over a stream
// socket. Each transfer is one packet: the channel byte, the payload length as 16 bits little-endian, then
// the payload. Both directions use the same packet form, so a packet stands for one USB transfer on the
// endpoint that the channel names.

#include "suite/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

namespace easyusb23xx::wire {

inline constexpr std::size_t headerSize = 3;
// Far above the 256-byte status frame; anything larger means the stream is out of step.
inline constexpr std::size_t maxPayload = 4096;
inline constexpr int channelCount = 4;

inline constexpr std::uint8_t ackChannel = 0;
inline constexpr std::uint8_t commandChannel = 1;
inline constexpr std::uint8_t frameChannel = 2;
inline constexpr std::uint8_t blockChannel = 3;

struct Packet {
    std::uint8_t channel = 0;
    std::vector<std::uint8_t> payload;
};

inline std::vector<std::uint8_t> encodePacket(std::uint8_t channel, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(headerSize + payload.size());
    out.push_back(channel);
    suite::le::append16(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Collects bytes from the stream and hands out whole packets. A bad channel or length puts the reader
// into the failed state for good: the peer is out of step and the connection has to be dropped.
class PacketReader {
public:
    void feed(std::span<const std::uint8_t> bytes) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }

    std::optional<Packet> next() {
        if (failed_ || buffer_.size() < headerSize)
            return std::nullopt;
        const std::size_t length = suite::le::get16(buffer_.data() + 1);
        if (buffer_[0] >= channelCount || length > maxPayload) {
            failed_ = true;
            return std::nullopt;
        }
        if (buffer_.size() < headerSize + length)
            return std::nullopt;
        Packet packet;
        packet.channel = buffer_[0];
        packet.payload.assign(buffer_.begin() + headerSize, buffer_.begin() + headerSize + length);
        buffer_.erase(buffer_.begin(), buffer_.begin() + headerSize + length);
        return packet;
    }

    bool failed() const { return failed_; }

private:
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
};

// The simulator's socket when neither side is told otherwise: $XDG_RUNTIME_DIR/gaugesim.sock, or
// /tmp/gaugesim-<uid>.sock when the session has no runtime folder.
inline std::string defaultSocketPath() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/gaugesim.sock";
    return "/tmp/gaugesim-" + std::to_string(::getuid()) + ".sock";
}

} // namespace easyusb23xx::wire
