#pragma once

// Little-endian integers in byte buffers, for every binary format of the suite (header only, no Qt):
// the test library's pages, the port monitor's records and helper messages, the gauge's USB packets.
// The caller makes sure the bytes are there.

#include <cstdint>
#include <vector>

namespace suite::le {

constexpr std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
constexpr std::uint32_t get24(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}
constexpr std::uint32_t get32(const std::uint8_t* p) {
    return get24(p) | (std::uint32_t{p[3]} << 24);
}
constexpr std::uint64_t get64(const std::uint8_t* p) {
    return get32(p) | (std::uint64_t{get32(p + 4)} << 32);
}

// The writers take the value as 32 bits (64 for put64) and store its low bytes, so a caller holding a
// wider count need not cast at every field.
constexpr void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void put24(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}
constexpr void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
constexpr void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void append16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    append16(out, v);
    append16(out, v >> 16);
}

} // namespace suite::le
