/*
 * Translates serial line settings between termios2 flags and LineSettings on a device and on a
 * pseudo-terminal master. Parity codes are 0 none, 1 odd, 2 even, 3 with CMSPAR|PARODD (mark) and
 * 4 with CMSPAR alone (space). openExclusive locks the device and makes it raw. readDevice and
 * writeDevice read and write the device's settings. preparePseudoTerminal copies the device's
 * speed, stop bits and parity bits onto the master. readProgram then recovers what the program on
 * the other side set, and keepExtendedProcessing puts EXTPROC back if it was cleared.
 */
#include "device_port.h"

#include <cerrno>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace device_port {

namespace {

std::uint8_t parityCode(const termios2& tio, bool enabled) {
    // CMSPAR is checked before `enabled`, so mark or space is reported even when PARENB is off;
    // PARODD|CMSPAR gives 3.
    if (tio.c_cflag & CMSPAR)
        return (tio.c_cflag & PARODD) ? 3 : 4;
    if (!enabled)
        return 0;
    return (tio.c_cflag & PARODD) ? 1 : 2;
}

std::uint8_t dataBits(const termios2& tio) {
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

} // namespace

int openExclusive(const std::string& device, int& error) {
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // flock keeps out every cooperating program (root ignores TIOCEXCL), TIOCEXCL all others.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another descriptor holds the flock; it is reported as EBUSY.
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return -1;
    }
    ::ioctl(fd, TIOCEXCL);
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0) {
        error = errno;
        // Unqualified, this resolves to device_port::close, so TIOCEXCL is also cleared before the
        // descriptor closes.
        close(fd);
        return -1;
    }
    // Raw bytes both ways: the monitored program's own settings act on its pseudo-terminal.
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                             IXANY | INPCK | IGNPAR);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    // VMIN 1 with VTIME 0 means there is no inter-byte timer; reads still do not wait, because the
    // descriptor is O_NONBLOCK.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &tio) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    error = 0;
    return fd;
}

void close(int fd) {
    if (fd < 0)
        return;
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

bool readDevice(int fd, LineSettings& settings) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    settings.baud = tio.c_ospeed;
    settings.control.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
    settings.control.parity = parityCode(tio, (tio.c_cflag & PARENB) != 0);
    settings.control.dataBits = dataBits(tio);
    settings.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    // Either IXON or IXOFF alone counts as XON/XOFF on.
    settings.xonXoff = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return true;
}

bool writeDevice(int fd, const LineSettings& settings) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    if (settings.baud != 0) {
        // BOTHER in both the output and input speed fields makes the kernel take c_ospeed and
        // c_ispeed as plain numbers. A baud of 0 keeps the current speed.
        tio.c_cflag = (tio.c_cflag & ~tcflag_t(CBAUD | (CBAUD << IBSHIFT))) | BOTHER | (BOTHER << IBSHIFT);
        tio.c_ospeed = tio.c_ispeed = settings.baud;
    }
    // Every field set below is cleared first, so no earlier bits survive; for example, 7 data bits
    // selects sizes[2], which is CS7.
    tio.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    const int bits = settings.control.dataBits;
    tio.c_cflag |= (bits >= 5 && bits <= 8) ? sizes[bits - 5] : CS8;
    if (settings.control.stopBits != 0)
        tio.c_cflag |= CSTOPB;
    // Codes outside 1..4 leave parity off.
    switch (settings.control.parity) {
    case 1:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        tio.c_cflag |= PARENB;
        break;
    case 3:
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (settings.rtsCts)
        tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF);
    if (settings.xonXoff)
        tio.c_iflag |= IXON | IXOFF;
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

// Starts from the device's settings, so data bits and a zero tty speed keep the device's values.
// With neither PARODD nor CMSPAR set, the parity stays even if the device uses even, otherwise it
// becomes none.
LineSettings readProgram(int master, const LineSettings& device) {
    LineSettings settings = device;
    termios2 tio{};
    if (::ioctl(master, TCGETS2, &tio) != 0)
        return settings;
    if (tio.c_ospeed != 0)
        settings.baud = tio.c_ospeed;
    settings.control.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
    // PARODD and CMSPAR survive on a pseudo-terminal, PARENB and CSIZE do not.
    if (tio.c_cflag & (PARODD | CMSPAR))
        settings.control.parity = parityCode(tio, true);
    else if (device.control.parity != 2)
        settings.control.parity = 0;
    settings.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    settings.xonXoff = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return settings;
}

bool preparePseudoTerminal(int master, const LineSettings& device) {
    int on = 1;
    // Packet mode must be on before EXTPROC is set.
    if (::ioctl(master, TIOCPKT, &on) != 0)
        return false;
    termios2 tio{};
    if (::ioctl(master, TCGETS2, &tio) != 0)
        return false;
    tio.c_lflag |= EXTPROC;
    if (device.baud != 0) {
        tio.c_cflag = (tio.c_cflag & ~tcflag_t(CBAUD | (CBAUD << IBSHIFT))) | BOTHER | (BOTHER << IBSHIFT);
        tio.c_ospeed = tio.c_ispeed = device.baud;
    }
    tio.c_cflag &= ~tcflag_t(CSTOPB | PARODD | CMSPAR);
    if (device.control.stopBits != 0)
        tio.c_cflag |= CSTOPB;
    // Only PARODD and CMSPAR are written: odd gives PARODD, mark gives both, space gives CMSPAR.
    if (device.control.parity == 1 || device.control.parity == 3)
        tio.c_cflag |= PARODD;
    if (device.control.parity >= 3)
        tio.c_cflag |= CMSPAR;
    return ::ioctl(master, TCSETS2, &tio) == 0;
}

void keepExtendedProcessing(int master) {
    termios2 tio{};
    // The ioctl is written only when EXTPROC is found cleared; errors are ignored.
    if (::ioctl(master, TCGETS2, &tio) != 0 || (tio.c_lflag & EXTPROC))
        return;
    tio.c_lflag |= EXTPROC;
    ::ioctl(master, TCSETS2, &tio);
}

void flush(int fd, bool input, bool output) {
    // With neither flag set, no flush is issued.
    if (input || output)
        ::ioctl(fd, TCFLSH, input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH));
}

} // namespace device_port
