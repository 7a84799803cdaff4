#pragma once

// The character frame of a serial line (speed, size, parity, stop bits) in the kernel's termios2 form,
// which takes any baud rate. Both programs that open serial ports set their lines through this.
//
// Include <asm/termbits.h> (not <termios.h>) in the file that calls these functions.

struct termios2;

namespace suite {

// In the order of the Windows parity codes 0..4.
enum class LineParity { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

struct LineFrame {
    unsigned baud = 9600;
    int dataBits = 8; // 5..8
    LineParity parity = LineParity::None;
    bool twoStopBits = false; // 1.5 stop bits are sent as 2 on these lines
};

// Writes the frame into `tio` (speed through BOTHER in both directions), leaving every other flag alone.
// False, with `tio` untouched, for a frame no line offers: 4 or 9 data bits, a zero baud rate.
bool setLineFrame(termios2& tio, const LineFrame& frame);

// The frame `tio` describes.
LineFrame lineFrameOf(const termios2& tio);

} // namespace suite
