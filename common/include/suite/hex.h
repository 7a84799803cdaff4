#pragma once

// Hexadecimal digits, both ways, for every program and library of the suite (header only, no Qt).

#include <cstdint>
#include <span>
#include <string>

namespace suite::hex {

enum class Case { Upper, Lower };

// 0..15 for '0'-'9', 'A'-'F', 'a'-'f'; -1 for anything else.
constexpr int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The digit for the low four bits of `nibble`.
constexpr char digit(unsigned nibble, Case letters = Case::Upper) {
    constexpr char upper[] = "0123456789ABCDEF";
    constexpr char lower[] = "0123456789abcdef";
    return (letters == Case::Upper ? upper : lower)[nibble & 0x0F];
}

inline void appendByte(std::string& out, std::uint8_t byte, Case letters = Case::Upper) {
    out += digit(byte >> 4, letters);
    out += digit(byte, letters);
}

// Two digits per byte, no separators.
inline std::string text(std::span<const std::uint8_t> bytes, Case letters = Case::Upper) {
    std::string out;
    out.reserve(2 * bytes.size());
    for (const std::uint8_t b : bytes)
        appendByte(out, b, letters);
    return out;
}

} // namespace suite::hex
