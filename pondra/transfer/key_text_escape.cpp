/*
 * Copies text into a key string byte by byte, so that the player types it literally.
 */
#include "key_text_escape.h"

namespace pondra {

std::string EscapeKeyText(std::string_view text) {
    std::string keys;
    // Each input byte yields at most three output bytes, as in {^}, so this reservation covers the
    // worst case.
    keys.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        switch (c) {
        case '^':
        case '%':
        case '(':
        case ')':
        case '{':
        case '}':
        case '~':
            keys += '{';
            keys += c;
            keys += '}';
            break;
        default:
            keys += c;
        }
    }
    return keys;
}

} // namespace pondra
