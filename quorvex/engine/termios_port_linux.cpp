#include "suite/serial_line_frame.h"
#include "termios_port.h"

#include <cerrno>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace termios_port {

int OpenExclusive(const std::string& device, int& error) {
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // flock keeps out every cooperating program (root ignores TIOCEXCL), TIOCEXCL all others.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return -1;
    }
    ::ioctl(fd, TIOCEXCL);
    error = 0;
    return fd;
}

void Close(int fd) {
    if (fd < 0)
        return;
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

int WriteState(int fd, const DeviceControlBlock& dcb) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    if (dcb.Parity > 4 || dcb.StopBits > 2)
        return EINVAL;
    // One and a half stop bits exist only with 5 data bits, where UARTs give them for CSTOPB.
    const suite::LineFrame frame{dcb.BaudRate, dcb.ByteSize, static_cast<suite::LineParity>(dcb.Parity),
                                 dcb.StopBits != 0};
    if (!suite::setLineFrame(tio, frame))
        return EINVAL;

    // Raw bytes both ways: no line editing, echo, signals or output processing.
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                             IXANY | INPCK | IGNPAR);
    // Breaks and bytes with framing or parity errors stay in the data stream as marks (0xFF 0x00 ...,
    // a data byte 0xFF as 0xFF 0xFF) that the reader decodes; without marks they would read as NUL bytes.
    tio.c_iflag |= PARMRK;
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;
    if (dcb.fParity && dcb.Parity != 0)
        tio.c_iflag |= INPCK;
    // The tty has one switch for RTS/CTS: CTS output flow and RTS handshake both turn it on.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == kRtsControlHandshake)
        tio.c_cflag |= CRTSCTS;
    if (dcb.fOutX)
        tio.c_iflag |= IXON;
    if (dcb.fInX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &tio) != 0)
        return errno;

    // DTR and RTS levels. A pseudo-terminal has no modem lines; that is no failure of the line state.
    if (dcb.fDtrControl != kDtrControlHandshake)
        SetDtr(fd, dcb.fDtrControl != 0);
    if (!(tio.c_cflag & CRTSCTS))
        SetRts(fd, dcb.fRtsControl != 0);
    return 0;
}

int ReadState(int fd, DeviceControlBlock& dcb) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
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

int SetDtr(int fd, bool on) {
    int bit = TIOCM_DTR;
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
}

int SetRts(int fd, bool on) {
    int bit = TIOCM_RTS;
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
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

int Purge(int fd) {
    return ::ioctl(fd, TCFLSH, TCIOFLUSH) == 0 ? 0 : errno;
}

int LineConditions(int fd, LineConditionCounts& counts) {
    serial_icounter_struct icount{};
    if (::ioctl(fd, TIOCGICOUNT, &icount) != 0)
        return errno;
    counts.breaks = icount.brk;
    counts.errors = icount.frame + icount.parity + icount.overrun + icount.buf_overrun;
    return 0;
}

bool IsConnectionLoss(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

} // namespace termios_port
