#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pondra {

// The document framework's archive encoding, little-endian: length-prefixed texts, element counts and
// object tags (a new class is written as 0xFFFF, schema, name; a class seen before as 0x8000 | index).
class ArchiveWriter {
public:
    static constexpr std::uint16_t kNewClassTag = 0xFFFF;
    static constexpr std::uint16_t kClassTag = 0x8000;

    void WriteU8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    void WriteI16(std::int16_t v) { WriteU16(static_cast<std::uint16_t>(v)); }
    void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
    void WriteDouble(double v);
    // Length byte below 255; else 0xFF and a 16-bit length below 0xFFFE; else 0xFF, 0xFFFF, 32-bit length.
    void WriteString(std::string_view text);
    // 16 bits; 0xFFFF or more as 0xFFFF and 32 bits.
    void WriteCount(std::uint32_t count);
    // The tag in front of an object of `className`.
    void WriteClassTag(std::string_view className, std::uint16_t schema);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::map<std::string, std::uint16_t, std::less<>> classes_;
};

// Reads what ArchiveWriter writes. Every read past the end fails and leaves Ok() false.
class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    double ReadDouble();
    std::string ReadString();
    std::uint32_t ReadCount();
    // Reads an object tag and checks that it names `className` with `schema`.
    bool ReadClassTag(std::string_view className, std::uint16_t schema);

    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    std::size_t Position() const { return pos_; }

private:
    bool take(std::size_t n, const char*& at);

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    std::map<std::uint16_t, std::string> classes_;
    std::uint16_t nextIndex_ = 1;
};

} // namespace pondra
