/*
 * Converts between a LineFrame (baud, data bits, parity, stop bits) and the control flags and
 * speed fields of a Linux termios2 record. setLineFrame writes a frame into a record the caller
 * has already read and touches only the framing and speed bits. lineFrameOf reads a frame back out
 * of such a record.
 */
#include "suite/serial_line_frame.h"

#include <asm/termbits.h>

namespace suite {

// Data bits outside 5..8 and a zero baud are rejected before tio is changed, so a false return
// leaves the record untouched.
bool setLineFrame(termios2& tio, const LineFrame& frame) {
    tcflag_t size = 0;
    switch (frame.dataBits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return false;
    }
    if (frame.baud == 0)
        return false;
    tcflag_t parity = 0;
    switch (frame.parity) {
    case LineParity::None:
        break;
    case LineParity::Odd:
        parity = PARENB | PARODD;
        break;
    case LineParity::Even:
        parity = PARENB;
        break;
    case LineParity::Mark:
        parity = PARENB | PARODD | CMSPAR;
        break;
    case LineParity::Space:
        parity = PARENB | CMSPAR;
        break;
    }
    // Clears the speed codes of both directions (the input one sits IBSHIFT bits up) so that
    // BOTHER can take the literal rates from c_ispeed and c_ospeed, e.g. 250000 baud, which has no
    // Bnnn constant.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= size | parity | (frame.twoStopBits ? CSTOPB : 0) | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = frame.baud;
    tio.c_ospeed = frame.baud;
    return true;
}

LineFrame lineFrameOf(const termios2& tio) {
    LineFrame frame;
    frame.baud = tio.c_ospeed;
    // Any size other than CS5, CS6 or CS7 is reported as 8 data bits.
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        frame.dataBits = 5;
        break;
    case CS6:
        frame.dataBits = 6;
        break;
    case CS7:
        frame.dataBits = 7;
        break;
    default:
        frame.dataBits = 8;
        break;
    }
    // CMSPAR turns odd/even into sticky parity: with PARODD set it is Mark, without it Space, the
    // reverse of what setLineFrame writes.
    if (!(tio.c_cflag & PARENB))
        frame.parity = LineParity::None;
    else if (tio.c_cflag & CMSPAR)
        frame.parity = (tio.c_cflag & PARODD) ? LineParity::Mark : LineParity::Space;
    else
        frame.parity = (tio.c_cflag & PARODD) ? LineParity::Odd : LineParity::Even;
    frame.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    return frame;
}

} // namespace suite
