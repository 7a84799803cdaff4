/*
 * Undoes the tty's parity marking of a byte stream: FF FF gives one FF, FF 00 00 reports a break,
 * and FF 00 followed by a byte reports a line error and keeps that byte. state_ persists between
 * calls, so a sequence split across reads still decodes. Because a mark left over from the
 * previous call can emit two bytes, out needs room for length plus one.
 */
#include "quorvex/line_input_decoder.h"

std::size_t LineInputDecoder::Decode(const char* in, std::size_t length, char* out, Seen& seen) {
    constexpr char kMark = '\xFF';
    std::size_t written = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = in[i];
        switch (state_) {
        case State::Data:
            if (c == kMark)
                state_ = State::Mark;
            else
                out[written++] = c;
            break;
        case State::Mark:
            if (c == kMark) {
                out[written++] = kMark;
                state_ = State::Data;
            } else if (c == '\0') {
                state_ = State::MarkZero;
            } else {
                // Not a mark the tty writes; keep both bytes rather than lose data.
                out[written++] = kMark;
                out[written++] = c;
                state_ = State::Data;
            }
            break;
        case State::MarkZero:
            if (c == '\0')
                seen.breakCondition = true;
            else {
                seen.lineError = true;
                out[written++] = c;
            }
            state_ = State::Data;
            break;
        }
    }
    return written;
}
