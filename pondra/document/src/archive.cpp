/*
 * Writes and reads a little-endian binary archive of bytes, integers, raw doubles, length-prefixed
 * strings, counts and class tags. The writer numbers each class name when it first appears and
 * later writes only that number with the class-tag bit set. The reader numbers names in the same
 * order as it meets new-class tags, so tags must be read in the order they were written. A short
 * read or a wrong tag clears the reader's ok flag, and every later read then gives zero or empty.
 */
#include "pondra/archive.h"

#include <bit>
#include <cstring>

namespace pondra {

// Doubles are copied as their in-memory bytes, so this layout matches the stored one only on a
// little-endian host with 8-byte doubles.
static_assert(sizeof(double) == 8 && std::endian::native == std::endian::little,
              "the archive stores doubles as their little-endian IEEE bytes");

void ArchiveWriter::WriteU16(std::uint16_t v) {
    WriteU8(static_cast<std::uint8_t>(v & 0xFF));
    WriteU8(static_cast<std::uint8_t>(v >> 8));
}

void ArchiveWriter::WriteU32(std::uint32_t v) {
    WriteU16(static_cast<std::uint16_t>(v & 0xFFFF));
    WriteU16(static_cast<std::uint16_t>(v >> 16));
}

void ArchiveWriter::WriteDouble(double v) {
    char raw[8];
    std::memcpy(raw, &v, sizeof raw);
    bytes_.append(raw, sizeof raw);
}

// The length prefix grows with the size: below 255 it is one byte; below 65534 it is 0xFF and a
// 16-bit length; otherwise it is 0xFF, 0xFFFF and a 32-bit length. For example, 300 bytes are
// prefixed FF 2C 01.
void ArchiveWriter::WriteString(std::string_view text) {
    if (text.size() < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(text.size()));
    } else if (text.size() < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<std::uint16_t>(text.size()));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<std::uint32_t>(text.size()));
    }
    bytes_.append(text);
}

void ArchiveWriter::WriteCount(std::uint32_t count) {
    // For example, 70000 is written as FF FF followed by 70 11 01 00.
    if (count < 0xFFFF) {
        WriteU16(static_cast<std::uint16_t>(count));
    } else {
        WriteU16(0xFFFF);
        WriteU32(count);
    }
}

void ArchiveWriter::WriteClassTag(std::string_view className, std::uint16_t schema) {
    if (auto it = classes_.find(className); it != classes_.end()) {
        WriteU16(static_cast<std::uint16_t>(kClassTag | it->second));
        return;
    }
    WriteU16(kNewClassTag);
    WriteU16(schema);
    WriteU16(static_cast<std::uint16_t>(className.size()));
    bytes_.append(className);
    // The size is taken before insertion, so the first new class gets 1, the next 2, and so on.
    classes_.emplace(std::string(className), static_cast<std::uint16_t>(classes_.size() + 1));
}

bool ArchiveReader::take(std::size_t n, const char*& at) {
    // pos_ only advances after this check, so the subtraction cannot wrap. Once ok_ is false,
    // every later take fails and the reads stop at the damage.
    if (!ok_ || bytes_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    at = bytes_.data() + pos_;
    pos_ += n;
    return true;
}

std::uint8_t ArchiveReader::ReadU8() {
    const char* at = nullptr;
    return take(1, at) ? static_cast<std::uint8_t>(*at) : 0;
}

std::uint16_t ArchiveReader::ReadU16() {
    std::uint16_t low = ReadU8();
    std::uint16_t high = ReadU8();
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t ArchiveReader::ReadU32() {
    std::uint32_t low = ReadU16();
    std::uint32_t high = ReadU16();
    return low | (high << 16);
}

double ArchiveReader::ReadDouble() {
    const char* at = nullptr;
    double v = 0;
    if (take(8, at))
        std::memcpy(&v, at, 8);
    return v;
}

std::string ArchiveReader::ReadString() {
    // This undoes WriteString's escapes. A length beyond the remaining bytes returns empty and
    // clears ok_.
    std::uint32_t length = ReadU8();
    if (length == 0xFF) {
        length = ReadU16();
        if (length == 0xFFFF)
            length = ReadU32();
    }
    const char* at = nullptr;
    if (!take(length, at))
        return {};
    return std::string(at, length);
}

std::uint32_t ArchiveReader::ReadCount() {
    std::uint32_t count = ReadU16();
    return count == 0xFFFF ? ReadU32() : count;
}

bool ArchiveReader::ReadClassTag(std::string_view className, std::uint16_t schema) {
    std::uint16_t tag = ReadU16();
    if (!ok_)
        return false;
    if (tag == ArchiveWriter::kNewClassTag) {
        std::uint16_t storedSchema = ReadU16();
        std::uint16_t length = ReadU16();
        const char* at = nullptr;
        if (!take(length, at))
            return false;
        std::string name(at, length);
        classes_.emplace(nextIndex_++, name);
        // The name is recorded even on a mismatch, but the read fails unless both the name and the
        // schema are the expected ones.
        ok_ = name == className && storedSchema == schema;
        return ok_;
    }
    if (tag & ArchiveWriter::kClassTag) {
        // The low 15 bits hold the number the writer gave this class.
        auto it = classes_.find(static_cast<std::uint16_t>(tag & 0x7FFF));
        ok_ = it != classes_.end() && it->second == className;
        return ok_;
    }
    ok_ = false; // object references and null objects have no place in these files
    return false;
}

} // namespace pondra
