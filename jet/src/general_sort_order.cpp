#include "general_sort_order.h"

#include <array>

namespace jet::detail {

namespace {

enum class Kind : std::uint8_t {
    Refused,     // not encoded: the whole key is refused
    Plain,       // one or two sort bytes
    Accented,    // the sort byte of the base letter, plus an accent byte after the text
    Unprintable, // no sort byte; its position and code follow the accent bytes
};

struct CharCode {
    Kind kind;
    std::uint8_t sortLength;
    std::array<std::uint8_t, 2> sort;
    std::uint8_t extra; // the accent byte (Accented) or the character's code (Unprintable)
};

constexpr CharCode kCodes[256] = {
#include "general_sort_table.inc"
};

constexpr std::uint8_t kEndOfText = 0x01;
constexpr std::uint8_t kEndOfKey = 0x00;
// Accent bytes: characters without an accent before the last accented one are held by this byte, and
// accent bytes up to it at the end are left out.
constexpr std::uint8_t kNoAccent = 0x02;
// Each unprintable character is recorded as 0x8000 | (7 + 4 * position) big-endian, 0x06, its code;
// the position counts the characters that have sort bytes before it.
constexpr unsigned kPositionBase = 7;
constexpr unsigned kPositionStep = 4;
constexpr unsigned kPositionFlag = 0x8000;
constexpr std::uint8_t kUnprintableMark = 0x06;

} // namespace

std::optional<char16_t> appendGeneralSortKey(ByteVec& out, std::u16string_view text, bool ascending) {
    for (char16_t c : text)
        if (c > 0xFF || kCodes[c].kind == Kind::Refused)
            return c;

    const std::size_t start = out.size();
    ByteVec accents;
    ByteVec unprintables;
    unsigned sorted = 0; // characters with sort bytes so far
    for (char16_t c : text) {
        const CharCode& code = kCodes[c];
        switch (code.kind) {
        case Kind::Plain:
            out.insert(out.end(), code.sort.begin(), code.sort.begin() + code.sortLength);
            ++sorted;
            break;
        case Kind::Accented:
            // Every accent byte stands for one sorted character, so the fill reaches this one.
            accents.resize(sorted, kNoAccent);
            accents.push_back(code.extra);
            out.push_back(code.sort[0]);
            ++sorted;
            break;
        case Kind::Unprintable: {
            const unsigned position = (kPositionBase + kPositionStep * sorted) | kPositionFlag;
            unprintables.push_back(std::uint8_t(position >> 8));
            unprintables.push_back(std::uint8_t(position));
            unprintables.push_back(kUnprintableMark);
            unprintables.push_back(code.extra);
            break;
        }
        case Kind::Refused:
            break;
        }
    }
    out.push_back(kEndOfText);
    while (!accents.empty() && accents.back() <= kNoAccent)
        accents.pop_back();
    out.insert(out.end(), accents.begin(), accents.end());
    if (!unprintables.empty()) {
        out.insert(out.end(), {kEndOfText, kEndOfText, kEndOfText});
        out.insert(out.end(), unprintables.begin(), unprintables.end());
    }
    if (!ascending) {
        out.push_back(kEndOfKey);
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = std::uint8_t(~out[i]);
    }
    out.push_back(kEndOfKey);
    return std::nullopt;
}

} // namespace jet::detail
