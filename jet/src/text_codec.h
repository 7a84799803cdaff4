#pragma once

#include "bytes.h"

#include <string>
#include <string_view>

namespace jet::detail {

std::u16string utf8ToUtf16(std::string_view text); // throws InvalidArgument on malformed UTF-8
std::string utf16ToUtf8(std::u16string_view text);

// Jet 4 text as stored: UCS-2 little-endian, or the compressed form (FF FE, then runs of one byte per
// character whose high byte is zero, switching to two-byte characters and back at each 00 byte).
std::u16string decodeStoredText(const std::uint8_t* data, std::size_t size);
ByteVec encodeStoredText(std::u16string_view text, bool allowCompression);

std::u16string ucs2le(const std::uint8_t* data, std::size_t size);
ByteVec toUcs2le(std::u16string_view text);

} // namespace jet::detail
