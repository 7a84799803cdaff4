#pragma once

// Byte order helpers. The file is little-endian everywhere except inside index entries, whose keys
// and page pointers are big-endian so that entries sort as plain bytes.

#include "jet/error.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace jet::detail {

__extension__ typedef unsigned __int128 u128;

inline std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t le24(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (std::uint32_t(p[2]) << 16);
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t le64(const std::uint8_t* p) {
    return le32(p) | (std::uint64_t(le32(p + 4)) << 32);
}
inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void put24(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    p[2] = std::uint8_t(v >> 16);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}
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

inline void append16(ByteVec& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void append32(ByteVec& out, std::uint32_t v) {
    append16(out, v);
    append16(out, v >> 16);
}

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
