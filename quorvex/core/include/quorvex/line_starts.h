#pragma once

#include <cstddef>
#include <cstring>

// Finds where lines begin in a byte stream that arrives in blocks: the first byte, and the byte after a
// line end ("\r\n", "\r" or "\n", as the text view splits lines). A "\r" at the end of a block leaves the
// decision to the next block, where a "\n" still belongs to the same line end.
class LineStarts {
public:
    // Calls `onStart(i)` for each line start at index i of the block, in order; stops early when it returns
    // false.
    template <typename OnStart>
    void Scan(const char* data, std::size_t length, OnStart&& onStart) {
        std::size_t i = 0;
        while (i < length) {
            if (afterCr_ && data[i] == '\n') {
                afterCr_ = false;
                ++i;
                continue;
            }
            afterCr_ = false;
            if (pending_) {
                pending_ = false;
                if (!onStart(i)) {
                    Follow(data + i, length - i);
                    return;
                }
            }
            const char* from = data + i;
            const char* end = NextLineEnd(from, length - i);
            if (!end) {
                return;
            }
            i = std::size_t(end - data) + 1;
            pending_ = true;
            afterCr_ = *end == '\r';
        }
    }

    void Reset() {
        pending_ = true;
        afterCr_ = false;
    }

private:
    static const char* NextLineEnd(const char* from, std::size_t n) {
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', n));
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', lf ? std::size_t(lf - from) : n));
        return cr ? cr : lf;
    }
    // Brings the state past the rest of a block without reporting starts: only its last byte matters.
    void Follow(const char* data, std::size_t length) {
        if (length == 0)
            return;
        const char last = data[length - 1];
        // A block of just "\n" after "\r" is still that line end, whose start was reported.
        pending_ = last == '\n' || last == '\r';
        afterCr_ = last == '\r';
    }

    bool pending_ = true;
    bool afterCr_ = false;
};
