/*
 * Converts text between UTF-8 and UTF-16, and between UTF-16 and the bytes a Jet 4 file stores,
 * which are either plain UCS-2 little-endian or the compressed form that begins FF FE. utf8ToUtf16
 * and utf16ToUtf8 handle the caller's side, decodeStoredText and encodeStoredText handle the
 * file's side, and both fall back on ucs2le and toUcs2le for the uncompressed form.
 */
#include "text_codec.h"

namespace jet::detail {

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    // The lead byte's high bits give how many continuation bytes follow, and each continuation
    // byte adds six bits: E2 82 AC gives 2, then (2<<6)|2 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            throw Error(ErrorKind::InvalidArgument, "text is not valid UTF-8");
        }
        // Rejects a sequence whose last continuation byte would lie at or past the end of the
        // input.
        if (extra > 0 && i + std::size_t(extra) >= s.size())
            throw Error(ErrorKind::InvalidArgument, "text is not valid UTF-8 (cut short)");
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cc & 0xC0) != 0x80)
                throw Error(ErrorKind::InvalidArgument, "text is not valid UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += std::size_t(extra) + 1;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600,
        // giving 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // Only a high surrogate directly followed by a low one is combined; any other unit is
        // written as a three-byte sequence of its own value.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string ucs2le(const std::uint8_t* data, std::size_t size) {
    // An odd size leaves the last byte unread.
    std::u16string out(size / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(le16(data + 2 * i));
    return out;
}

ByteVec toUcs2le(std::u16string_view text) {
    ByteVec out;
    out.reserve(text.size() * 2);
    for (char16_t c : text)
        append16(out, c);
    return out;
}

std::u16string decodeStoredText(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        std::u16string out;
        bool compressed = true;
        std::size_t i = 2;
        // Decoding starts in one-byte mode, and each 00 byte switches mode without producing a
        // character.
        while (i < size) {
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.push_back(char16_t(data[i++]));
            } else {
                // A single byte left over in two-byte mode ends the text there.
                if (i + 1 >= size)
                    break;
                out.push_back(char16_t(le16(data + i)));
                i += 2;
            }
        }
        return out;
    }
    return ucs2le(data, size);
}

ByteVec encodeStoredText(std::u16string_view text, bool allowCompression) {
    // A 00 character would read back as a mode switch and one above FF needs two bytes, so either
    // forces UCS-2; two characters or fewer cost as much with the FF FE marker. "abc" becomes FF
    // FE 61 62 63.
    bool compressible = allowCompression && text.size() > 2;
    for (char16_t c : text)
        if (c == 0 || c > 0xFF)
            compressible = false;
    if (!compressible)
        return toUcs2le(text);
    ByteVec out{0xFF, 0xFE};
    for (char16_t c : text)
        out.push_back(std::uint8_t(c));
    return out;
}

} // namespace jet::detail
