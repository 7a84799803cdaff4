#include "device_port.h"

#include "suite/serial_line_frame.h"

#include <cerrno>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace device_port {

namespace {

suite::LineFrame frameOf(const LineSettings& settings) {
    return {settings.baud, settings.control.dataBits, static_cast<suite::LineParity>(settings.control.parity),
            settings.control.stopBits != 0};
}

void takeFrame(const termios2& tio, LineSettings& settings) {
    const suite::LineFrame frame = suite::lineFrameOf(tio);
    settings.baud = frame.baud;
    settings.control.stopBits = frame.twoStopBits ? 2 : 0;
    settings.control.parity = static_cast<std::uint8_t>(frame.parity);
    settings.control.dataBits = static_cast<std::uint8_t>(frame.dataBits);
}

} // namespace

int openDevice(suite::TtyPort& port, const std::string& device) {
    if (const int error = port.open(device); error != 0)
        return error;
    termios2 tio{};
    int error = port.settings(tio);
    if (error == 0) {
        // Raw bytes both ways: the monitored program's own settings act on its pseudo-terminal.
        const bool rtsCts = (tio.c_cflag & CRTSCTS) != 0;
        error = port.setRaw(suite::lineFrameOf(tio), [rtsCts](termios2& raw) {
            if (rtsCts)
                raw.c_cflag |= CRTSCTS;
            // A read with nothing to read then fails with EAGAIN; with VMIN 0 it would return 0, which
            // the helper takes for a device that has gone.
            raw.c_cc[VMIN] = 1;
        });
    }
    if (error != 0)
        port.close();
    return error;
}

bool readDevice(int fd, LineSettings& settings) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    takeFrame(tio, settings);
    settings.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    settings.xonXoff = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return true;
}

bool writeDevice(int fd, const LineSettings& settings) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    LineSettings wanted = settings;
    if (wanted.baud == 0)
        wanted.baud = tio.c_ospeed; // B0 hangs up; the speed stays
    if (!suite::setLineFrame(tio, frameOf(wanted)))
        return false;
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
    if (settings.rtsCts)
        tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF);
    if (settings.xonXoff)
        tio.c_iflag |= IXON | IXOFF;
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

LineSettings readProgram(int master, const LineSettings& device) {
    LineSettings settings = device;
    termios2 tio{};
    if (::ioctl(master, TCGETS2, &tio) != 0)
        return settings;
    // PARODD and CMSPAR survive on a pseudo-terminal, PARENB and CSIZE do not: odd, mark and space show,
    // even and none look alike and the device's own choice between them stands.
    const bool parityShows = (tio.c_cflag & (PARODD | CMSPAR)) != 0;
    if (parityShows)
        tio.c_cflag |= PARENB;
    LineSettings shown;
    takeFrame(tio, shown);
    if (shown.baud != 0)
        settings.baud = shown.baud;
    settings.control.stopBits = shown.control.stopBits;
    if (parityShows)
        settings.control.parity = shown.control.parity;
    else if (device.control.parity != static_cast<std::uint8_t>(suite::LineParity::Even))
        settings.control.parity = 0;
    settings.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    settings.xonXoff = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return settings;
}

bool preparePseudoTerminal(int master, const LineSettings& device) {
    int on = 1;
    if (::ioctl(master, TIOCPKT, &on) != 0)
        return false;
    termios2 tio{};
    if (::ioctl(master, TCGETS2, &tio) != 0)
        return false;
    tio.c_lflag |= EXTPROC;
    // The slave starts with the device's speed, stop bits and parity (of which odd, mark and space show).
    if (device.baud != 0)
        suite::setLineFrame(tio, frameOf(device));
    return ::ioctl(master, TCSETS2, &tio) == 0;
}

void keepExtendedProcessing(int master) {
    termios2 tio{};
    if (::ioctl(master, TCGETS2, &tio) != 0 || (tio.c_lflag & EXTPROC))
        return;
    tio.c_lflag |= EXTPROC;
    ::ioctl(master, TCSETS2, &tio);
}

void flush(int fd, bool input, bool output) {
    if (input || output)
        ::ioctl(fd, TCFLSH, input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH));
}

} // namespace device_port
