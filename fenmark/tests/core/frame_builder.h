#pragma once

#include "suite/hex.h"

#include <array>
#include <cstdint>
#include <string>

// Builds status frames byte by byte for the decoding tests.
struct FrameBuilder {
    std::array<std::uint8_t, 256> bytes{};

    FrameBuilder() {
        set(0, {0x55, 0x00, 0x08, 0x08, 0x00});
        model("AB1");
        set(12, {0x30, 0x30, 0x32}); // no prefix, N, 2 decimals
    }
    FrameBuilder& set(std::size_t offset, std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t v : values)
            bytes[offset++] = v;
        return *this;
    }
    FrameBuilder& model(const char (&name)[4]) {
        return set(7, {std::uint8_t(name[0]), std::uint8_t(name[1]), std::uint8_t(name[2])});
    }
    FrameBuilder& sensor(std::uint32_t n) {
        return set(17, {std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    }
    // A numeric field: five hex digits and the decimals, each in a low nibble under 3.
    FrameBuilder& numeric(std::size_t offset, std::uint32_t digits, int decimals) {
        for (int i = 4; i >= 0; --i, digits >>= 4)
            bytes[offset + std::size_t(i)] = std::uint8_t(0x30 | (digits & 15));
        bytes[offset + 5] = std::uint8_t(0x30 | decimals);
        return *this;
    }
    FrameBuilder& live(std::size_t offset, bool negative, std::uint32_t digits) {
        bytes[offset] = negative ? 0x2B : 0x2D;
        for (int i = 5; i >= 1; --i, digits >>= 4)
            bytes[offset + std::size_t(i)] = std::uint8_t(0x30 | (digits & 15));
        return *this;
    }
    std::string hex() const { return suite::hex::text(bytes); }
};
