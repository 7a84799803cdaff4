/*
 * Owns one serial device descriptor, opened non-blocking and exclusive, together with the terminal
 * settings the device had before. open locks the device with flock and TIOCEXCL and saves its
 * termios2; setRaw applies a LineFrame and raw mode; close puts the saved settings back and lifts
 * the exclusivity. The other calls are thin ioctl wrappers that return 0 or an errno value. hungUp
 * tells a hang-up with nothing left to read from one that still has input queued.
 */
#include "suite/tty_port.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace suite {

// These three errno values are the ones treated as the device itself having gone away, not as one
// call failing.
bool isDeviceLost(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

TtyPort::TtyPort() = default;

TtyPort::~TtyPort() {
    close();
}

// The moved-from port is left with fd_ -1, so its destructor closes nothing.
TtyPort::TtyPort(TtyPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), saved_(std::move(other.saved_)) {}

TtyPort& TtyPort::operator=(TtyPort&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        saved_ = std::move(other.saved_);
    }
    return *this;
}

// Returns 0 or an errno value, with a lock held elsewhere reported as EBUSY; a port already open
// in this object is closed first.
int TtyPort::open(const std::string& device) {
    close();
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // flock is seen by every program that asks for it, root included; TIOCEXCL also keeps out programs
    // that do not ask, except root's.
    int error = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (::ioctl(fd, TIOCEXCL) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    auto saved = std::make_unique<termios2>();
    // When the settings cannot be read, saved_ stays empty and close leaves the line as it finds
    // it.
    if (::ioctl(fd, TCGETS2, saved.get()) != 0)
        saved.reset();
    fd_ = fd;
    saved_ = std::move(saved);
    return 0;
}

void TtyPort::close() {
    if (fd_ < 0)
        return;
    // The settings are restored before the descriptor is closed, so the next user of the device
    // finds its earlier settings.
    if (saved_)
        ::ioctl(fd_, TCSETS2, saved_.get());
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    saved_.reset();
}

// Starts from the device's current settings, so bits not named here keep their values. `adjust`
// runs last and can override any raw choice before it is applied; a frame that setLineFrame
// rejects gives EINVAL.
int TtyPort::setRaw(const LineFrame& frame, const std::function<void(termios2&)>& adjust) {
    termios2 tio{};
    if (::ioctl(fd_, TCGETS2, &tio) != 0)
        return errno;
    if (!setLineFrame(tio, frame))
        return EINVAL;
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                             IXANY | INPCK | IGNPAR | IUCLC | IMAXBEL);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;
    // With VMIN and VTIME both zero, read returns at once with whatever is queued, possibly
    // nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (adjust)
        adjust(tio);
    return ::ioctl(fd_, TCSETS2, &tio) == 0 ? 0 : errno;
}

int TtyPort::settings(termios2& tio) const {
    return ::ioctl(fd_, TCGETS2, &tio) == 0 ? 0 : errno;
}

int TtyPort::purge() {
    return ::ioctl(fd_, TCFLSH, TCIOFLUSH) == 0 ? 0 : errno;
}

int TtyPort::inputQueue(std::size_t& count) const {
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0)
        return errno;
    // A negative count from the driver is reported as 0.
    count = n > 0 ? static_cast<std::size_t>(n) : 0;
    return 0;
}

int TtyPort::setDtr(bool on) {
    int bit = TIOCM_DTR;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
}

int TtyPort::setRts(bool on) {
    int bit = TIOCM_RTS;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
}

// A port that poll flags with a hang-up or error counts as hung up only once no input is queued or
// the queue cannot be read, so bytes that arrived before the hang-up can still be read.
bool TtyPort::hungUp(short revents) const {
    if (!(revents & (POLLHUP | POLLERR | POLLNVAL)))
        return false;
    std::size_t queued = 0;
    const int error = fd_ < 0 ? EBADF : inputQueue(queued);
    return error != 0 || queued == 0;
}

} // namespace suite
