#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include <QByteArray>

namespace fenmark::le {

// Both the compound file and the workbook records store every integer and float least significant
// byte first.
inline void put8(QByteArray& out, unsigned value) {
    out.append(char(value & 0xFF));
}
inline void put16(QByteArray& out, unsigned value) {
    put8(out, value);
    put8(out, value >> 8);
}
inline void put32(QByteArray& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
inline void putDouble(QByteArray& out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    put32(out, std::uint32_t(bits));
    put32(out, std::uint32_t(bits >> 32));
}
inline void set16(QByteArray& out, qsizetype at, unsigned value) {
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
}
inline void set32(QByteArray& out, qsizetype at, std::uint32_t value) {
    set16(out, at, value & 0xFFFF);
    set16(out, at + 2, value >> 16);
}

} // namespace fenmark::le
