/*
 * Turns text typed for sending into bytes: plain text passes through unchanged, hex tokens become
 * single bytes, and floats become the four bytes of their bit pattern. TypingStep decides how much
 * of a typing pane goes into the send queue, using a caller-held mark of what was already queued.
 */
#include "quorvex/send_data.h"

#include "suite/hex.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Hex digits are read after an optional 0x prefix and stop at the first character that is not one.
// "0x1G" gives 1, no digits gives 0, and too many digits wrap the unsigned long.
unsigned long HexValue(const std::string& token) {
    std::size_t i = 0;
    if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        i = 2;
    unsigned long value = 0;
    for (; i < token.size() && suite::hex::digitValue(token[i]) >= 0; ++i)
        value = value * 16 + unsigned(suite::hex::digitValue(token[i]));
    return value;
}

// Space, comma, tab, CR, LF and h/H all split tokens, so "41h" reads as 41.
std::string HexStringBytes(const std::string& text) {
    std::string out;
    std::string token;
    auto flush = [&] {
        if (token.empty())
            return;
        const bool prefixed = token[0] == 'x' || token[0] == 'X' ||
                              (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'));
        // Prefixed tokens and tokens of one or two characters each give one byte, masked to the
        // low 8 bits: "0x1FF" gives 0xFF and "7" gives 0x07.
        if (token.size() < 3 || prefixed) {
            // "x41" has its prefix without the zero.
            out += char(HexValue(token[0] == 'x' || token[0] == 'X' ? "0" + token : token) & 0xFF);
        } else {
            // Longer unprefixed tokens are read in pairs: "414243" gives 41 42 43, and "12345"
            // gives 12 34 05.
            for (std::size_t i = 0; i < token.size(); i += 2)
                out += char(HexValue(token.substr(i, 2)) & 0xFF);
        }
        token.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == 'h' || c == 'H' || c == '\t' || c == '\r' || c == '\n')
            flush();
        else
            token += c;
    }
    flush();
    return out;
}

// Unknown types give an empty string. For the hex and float types the text is split on whitespace
// only. Each hex token gives one masked byte, and each float token is parsed with strtof, so text
// it cannot parse gives 0.0f.
std::string ItemBytes(const std::string& text, int type) {
    std::string out;
    if (type == kPlainText)
        return text;
    if (type != kHexString && type != kFloatType)
        return out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == pos)
            break;
        const std::string token = text.substr(pos, end - pos);
        if (type == kHexString) {
            out += char(HexValue(token) & 0xFF);
        } else {
            const float value = std::strtof(token.c_str(), nullptr);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            // The least significant byte of the bit pattern comes first: 1.0f, whose bits are
            // 0x3F800000, gives 00 00 80 3F.
            for (int i = 0; i < 4; ++i)
                out += char((bits >> (8 * i)) & 0xFF);
        }
        pos = end;
    }
    return out;
}

bool EndsWithEnter(const std::string& text) {
    const std::size_t n = text.size();
    // The result is true when the second-to-last character is CR or the last one is LF.
    return (n >= 2 && text[n - 2] == '\r') || (n >= 1 && text[n - 1] == '\n');
}

// sentMark is the length of the block already queued, and only the part past it is queued.
// Example: "hello" with mark 3 queues "lo" and sets the mark to 5. With Enter-to-send, "hi\r\n"
// gives block "hi" and clears the pane.
TypingResult TypingStep(const std::string& text, std::size_t& sentMark, bool pressEnterToSend,
                        bool realTimeSend) {
    TypingResult r;
    const std::size_t n = text.size();
    std::string block;
    if (pressEnterToSend && n > 2 && EndsWithEnter(text)) {
        block = text.substr(0, n - 2);
        r.clearPane = true;
    } else if (realTimeSend) {
        block = text;
    } else {
        // When neither mode applies, nothing changes, and sentMark is left as it was.
        return r;
    }
    r.changed = true;
    r.paneData = block;
    if (block.size() > sentMark)
        r.toQueue = block.substr(sentMark);
    // If the block has shrunk below the mark, nothing is queued, but the mark drops to the new
    // length.
    sentMark = block.size();
    return r;
}
