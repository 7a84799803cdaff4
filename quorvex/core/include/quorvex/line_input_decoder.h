#pragma once

#include <cstddef>

// Turns the tty's marked input (PARMRK) back into the bytes that arrived on the line, noting the line
// conditions the marks carried: 0xFF 0xFF is a data byte 0xFF, 0xFF 0x00 0x00 a break (no data byte),
// 0xFF 0x00 c a byte c received with a framing or parity error (kept as received). A mark may be split
// across reads; the decoder carries it over to the next block.
class LineInputDecoder {
public:
    struct Seen {
        bool breakCondition = false;
        bool lineError = false;
    };

    // Decodes `length` marked bytes into `out`, which must hold `length + 1` bytes (a malformed mark can
    // give back one held byte). Returns the number of data bytes written; `seen` accumulates conditions.
    std::size_t Decode(const char* in, std::size_t length, char* out, Seen& seen);

    // True while part of a mark is held back from the previous block.
    bool Pending() const { return state_ != State::Data; }
    void Reset() { state_ = State::Data; }

private:
    enum class State { Data, Mark, MarkZero };
    State state_ = State::Data;
};
