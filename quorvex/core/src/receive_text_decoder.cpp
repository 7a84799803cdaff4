#include "quorvex/receive_text_decoder.h"

#include <cstdint>

namespace {

// Length of the sequence a lead byte starts (0 for a byte that cannot start one) and the allowed range of
// the byte after it, which rules out overlong forms, surrogates and values above U+10FFFF.
struct Lead {
    int length;
    std::uint8_t low;
    std::uint8_t high;
};

Lead LeadOf(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many bytes of `s` from `at` form a valid sequence: its length, 0 when it is invalid, -1 when it is
// valid so far but the bytes end before it does.
int SequenceAt(const char* s, std::size_t size, std::size_t at) {
    const Lead lead = LeadOf(std::uint8_t(s[at]));
    if (lead.length == 0)
        return 0;
    for (int i = 1; i < lead.length; ++i) {
        if (at + std::size_t(i) >= size)
            return -1;
        const std::uint8_t b = std::uint8_t(s[at + std::size_t(i)]);
        const std::uint8_t low = i == 1 ? lead.low : 0x80;
        const std::uint8_t high = i == 1 ? lead.high : 0xBF;
        if (b < low || b > high)
            return 0;
    }
    return lead.length;
}

} // namespace

ShownUnit ShownUnitAt(const char* data, std::size_t size, std::size_t at) {
    const std::uint8_t b = std::uint8_t(data[at]);
    if (b == '\t')
        return {1, false};
    if (b < 0x20 || b == 0x7F)
        return {1, true};
    if (b < 0x80)
        return {1, false};
    const int n = SequenceAt(data, size, at);
    if (n < 0)
        return {0, false};
    if (n == 0)
        return {1, true};
    // C2 80 to C2 9F are the C1 control characters.
    const bool control = n == 2 && b == 0xC2 && std::uint8_t(data[at + 1]) <= 0x9F;
    return {std::size_t(n), control};
}

std::string ReceiveTextDecoder::Decode(const char* data, std::size_t length) {
    std::string bytes = std::move(pending_);
    pending_.clear();
    bytes.append(data, length);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = std::uint8_t(bytes[i]);
        if (b == '\n') {
            if (!pendingCr_)
                out += '\n';
            pendingCr_ = false;
            ++i;
            continue;
        }
        pendingCr_ = b == '\r';
        if (b == '\r') {
            out += '\n';
            ++i;
            continue;
        }
        const ShownUnit unit = ShownUnitAt(bytes.data(), bytes.size(), i);
        if (unit.length == 0) {
            pending_ = bytes.substr(i);
            break;
        }
        if (unit.dot)
            out += kShownForInvisible;
        else
            out.append(bytes, i, unit.length);
        i += unit.length;
    }
    return out;
}

void ReceiveTextDecoder::Reset() {
    pending_.clear();
    pendingCr_ = false;
}
