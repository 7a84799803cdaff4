#pragma once

// Byte order helpers. The file is little-endian everywhere except inside index entries, whose keys
// and page pointers are big-endian so that entries sort as plain bytes.

#include "jet/error.h"
#include "suite/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace jet::detail {

__extension__ typedef unsigned __int128 u128;

// Little-endian fields through the suite's one helper; the short names keep the page code readable.
inline std::uint16_t le16(const std::uint8_t* p) {
    return suite::le::get16(p);
}
inline std::uint32_t le24(const std::uint8_t* p) {
    return suite::le::get24(p);
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return suite::le::get32(p);
}
inline std::uint64_t le64(const std::uint8_t* p) {
    return suite::le::get64(p);
}
using suite::le::put16;
using suite::le::put24;
using suite::le::put32;
using suite::le::put64;

inline std::uint32_t be24(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
}
inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (p[2] << 8) | p[3];
}
inline void putBe24(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 16);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v);
}
inline void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    putBe24(p + 1, v);
}

using ByteVec = std::vector<std::uint8_t>;

using suite::le::append16;
using suite::le::append32;

[[noreturn]] inline void corrupt(const std::string& what) {
    throw Error(ErrorKind::Corrupt, what);
}

// A bounds-checked view of part of a page or buffer; every read past the end is a Corrupt error.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, std::string context)
        : data_(data), size_(size), context_(std::move(context)) {}
    std::size_t size() const { return size_; }
    void need(std::size_t offset, std::size_t count) const {
        if (offset > size_ || count > size_ - offset)
            corrupt(context_ + ": field at offset " + std::to_string(offset) + " runs past the end");
    }
    std::uint8_t u8(std::size_t o) const {
        need(o, 1);
        return data_[o];
    }
    std::uint16_t u16(std::size_t o) const {
        need(o, 2);
        return le16(data_ + o);
    }
    std::uint32_t u24(std::size_t o) const {
        need(o, 3);
        return le24(data_ + o);
    }
    std::uint32_t u32(std::size_t o) const {
        need(o, 4);
        return le32(data_ + o);
    }
    const std::uint8_t* at(std::size_t o, std::size_t count) const {
        need(o, count);
        return data_ + o;
    }
    const std::string& context() const { return context_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::string context_;
};

} // namespace jet::detail
