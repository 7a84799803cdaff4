#include "quorvex/termios_port.h"
#include "suite/serial_line_frame.h"

#include <cerrno>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace termios_port {

int WriteState(suite::TtyPort& port, const DeviceControlBlock& dcb) {
    if (dcb.Parity > 4 || dcb.StopBits > 2)
        return EINVAL;
    // One and a half stop bits exist only with 5 data bits, where UARTs give them for CSTOPB.
    const suite::LineFrame frame{dcb.BaudRate, dcb.ByteSize, static_cast<suite::LineParity>(dcb.Parity),
                                 dcb.StopBits != 0};
    bool rtscts = false;
    const int error = port.setRaw(frame, [&](termios2& tio) {
        // Breaks and bytes with framing or parity errors stay in the data stream as marks (0xFF 0x00 ...,
        // a data byte 0xFF as 0xFF 0xFF) that the reader decodes; without marks they would read as NUL
        // bytes.
        tio.c_iflag |= PARMRK;
        if (dcb.fParity && dcb.Parity != 0)
            tio.c_iflag |= INPCK;
        // The tty has one switch for RTS/CTS: CTS output flow and RTS handshake both turn it on.
        rtscts = dcb.fOutxCtsFlow || dcb.fRtsControl == kRtsControlHandshake;
        if (rtscts)
            tio.c_cflag |= CRTSCTS;
        if (dcb.fOutX)
            tio.c_iflag |= IXON;
        if (dcb.fInX)
            tio.c_iflag |= IXOFF;
        tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
        tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    });
    if (error != 0)
        return error;

    // DTR and RTS levels. A pseudo-terminal has no modem lines; that is no failure of the line state.
    if (dcb.fDtrControl != kDtrControlHandshake)
        port.setDtr(dcb.fDtrControl != 0);
    if (!rtscts)
        port.setRts(dcb.fRtsControl != 0);
    return 0;
}

int ReadState(const suite::TtyPort& port, DeviceControlBlock& dcb) {
    termios2 tio{};
    if (int error = port.settings(tio); error != 0)
        return error;
    const suite::LineFrame frame = suite::lineFrameOf(tio);
    dcb.ByteSize = static_cast<decltype(dcb.ByteSize)>(frame.dataBits);
    dcb.Parity = static_cast<decltype(dcb.Parity)>(frame.parity);
    if (!(tio.c_cflag & CSTOPB))
        dcb.StopBits = 0;
    else if (dcb.StopBits == 0)
        dcb.StopBits = 2;
    if (tio.c_ospeed != 0)
        dcb.BaudRate = tio.c_ospeed;
    dcb.fParity = (tio.c_iflag & INPCK) != 0;
    const bool rtscts = (tio.c_cflag & CRTSCTS) != 0;
    dcb.fOutxCtsFlow = rtscts;
    if (rtscts)
        dcb.fRtsControl = kRtsControlHandshake;
    else if (dcb.fRtsControl == kRtsControlHandshake)
        dcb.fRtsControl = 1;
    dcb.fOutX = (tio.c_iflag & IXON) != 0;
    dcb.fInX = (tio.c_iflag & IXOFF) != 0;
    dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return 0;
}

int ModemLines(int fd, int& lines) {
    return ::ioctl(fd, TIOCMGET, &lines) == 0 ? 0 : errno;
}

int InputQueue(int fd, std::size_t& count) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        return errno;
    count = n > 0 ? static_cast<std::size_t>(n) : 0;
    return 0;
}

int OutputQueue(int fd, std::size_t& count) {
    int n = 0;
    if (::ioctl(fd, TIOCOUTQ, &n) != 0)
        return errno;
    count = n > 0 ? static_cast<std::size_t>(n) : 0;
    return 0;
}

int LineConditions(int fd, LineConditionCounts& counts) {
    serial_icounter_struct icount{};
    if (::ioctl(fd, TIOCGICOUNT, &icount) != 0)
        return errno;
    counts.breaks = icount.brk;
    counts.errors = icount.frame + icount.parity + icount.overrun + icount.buf_overrun;
    return 0;
}

} // namespace termios_port
