#pragma once

#include <cstddef>
#include <string>

// Turns received bytes into the text the receive view shows, block after block: UTF-8 is decoded even
// when a character is split between two blocks, "\r\n", "\r" and "\n" each end a line (also when a block
// ends between "\r" and "\n"), a tab stays a tab, and every other control character (C0, DEL, C1) and
// every byte that is not part of valid UTF-8 shows as one ".", as NUL always has.
inline constexpr char kShownForInvisible = '.';

// One character of text without line ends: `length` bytes from `at`, shown as they are or, when `dot`, as
// one "."; a length of 0 means the bytes end inside a character that may still be completed.
struct ShownUnit {
    std::size_t length;
    bool dot;
};
ShownUnit ShownUnitAt(const char* data, std::size_t size, std::size_t at);

class ReceiveTextDecoder {
public:
    // The display text (UTF-8) of the next block. Bytes of an unfinished character wait for the next block.
    std::string Decode(const char* data, std::size_t length);
    std::string Decode(const std::string& bytes) { return Decode(bytes.data(), bytes.size()); }
    void Reset();
    // Bytes held back as the start of a character not yet complete.
    std::size_t Pending() const { return pending_.size(); }

private:
    std::string pending_;
    bool pendingCr_ = false;
};
