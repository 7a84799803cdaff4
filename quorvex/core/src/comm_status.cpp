/*
 * Reads a tty's queue counts and modem lines into the engine's status values, with a flow-control
 * hold flag derived from CTS.
 */
#include "quorvex/comm_status.h"

#include "quorvex/device_control_block.h"
#include "quorvex/termios_port.h"

#include <cerrno>

#include <sys/ioctl.h>

int QueryModemStatus(int fd, std::uint32_t& modem) {
    modem = 0;
    int lines = 0;
    if (int e = termios_port::ModemLines(fd, lines); e != 0)
        return e == ENOTTY || e == EINVAL ? 0 : e;
    if (lines & TIOCM_CTS)
        modem |= MS_CTS_ON;
    if (lines & TIOCM_DSR)
        modem |= MS_DSR_ON;
    if (lines & TIOCM_RI)
        modem |= MS_RING_ON;
    if (lines & TIOCM_CD)
        modem |= MS_RLSD_ON;
    return 0;
}

std::uint32_t HoldFlags(std::uint32_t modem, const DeviceControlBlock& line) {
    const bool rtscts = line.fOutxCtsFlow || line.fRtsControl == kRtsControlHandshake;
    // With CTS flow on and CTS off the result is kCtsHold; with CTS on, or with no CTS flow
    // configured, it is 0.
    return rtscts && !(modem & MS_CTS_ON) ? std::uint32_t(kCtsHold) : 0u;
}

int QueryCommStatus(int fd, const DeviceControlBlock& line, CommStatus& status) {
    status = {};
    if (int e = termios_port::InputQueue(fd, status.inQueue); e != 0)
        return e;
    if (int e = termios_port::OutputQueue(fd, status.outQueue); e != 0)
        return e;
    std::uint32_t modem = 0;
    if (int e = QueryModemStatus(fd, modem); e != 0)
        return e;
    // Without modem lines there is no CTS to wait for.
    int lines = 0;
    // QueryModemStatus gives modem 0 on such a tty, which HoldFlags would read as CTS off;
    // checking the lines again keeps the flags 0 there.
    if (termios_port::ModemLines(fd, lines) == 0)
        status.flags = HoldFlags(modem, line);
    return 0;
}
