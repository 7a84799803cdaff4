/*
 * Relays bytes between a program on a pseudo-terminal and a serial device, driven by the caller's
 * poll loop: collect() lists the inotify descriptor, the master while a program has the slave
 * open, and the device; handle() sends each ready descriptor to its reader or flusher. Each master
 * read starts with a TIOCPKT flag byte that tells data from flush and settings notices. Bytes
 * waiting for the other side sit in toDevice_ and toProgram_, and past kPendingLimit the side
 * feeding a buffer is no longer read. When the device fails, end() reports the close, restores
 * COMn and closes the master, after which nothing is collected or handled.
 */
#include "port_interposer.h"

#include "opener.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

using monitor::RecordKind;

namespace {

// Bytes held for the slower side before the faster one is no longer read.
constexpr std::size_t kPendingLimit = 64 * 1024;

// Writes as much as the descriptor takes and erases what went out. Returns true when all went or
// the descriptor would block, leaving the rest for the next POLLOUT, and false on any other error
// or a zero-byte write. E.g. 100 pending, write takes 60, next write gives EAGAIN: true, with 40
// kept.
bool writeSome(int fd, std::vector<std::uint8_t>& pending) {
    while (!pending.empty()) {
        const ssize_t n = ::write(fd, pending.data(), pending.size());
        if (n > 0) {
            pending.erase(pending.begin(), pending.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

} // namespace

std::unique_ptr<PortInterposer> PortInterposer::start(const std::filesystem::path& portFolder, int comNumber,
                                                      const std::string& device, Sink sink, int& error,
                                                      std::string& message) {
    std::unique_ptr<PortInterposer> port(new PortInterposer);
    port->sink_ = std::move(sink);
    // openDevice fills device_; its non-zero result is passed up as the errno value.
    error = device_port::openDevice(port->device_, device);
    if (error != 0) {
        message = "cannot open " + device + ": " + suite::systemErrorText(error);
        return nullptr;
    }
    // reported_ starts equal to the device's settings as found, so only later changes by the
    // program produce baud rate or line control records.
    device_port::readDevice(port->device_.fd(), port->deviceBase_);
    port->reported_ = port->deviceBase_;

    try {
        port->terminal_.emplace();
    } catch (const std::system_error& e) {
        error = e.code().value();
        message = std::string("cannot make a pseudo-terminal: ") + suite::systemErrorText(error);
        return nullptr;
    }
    // Only the program holds the port side, so its last close shows as the master's hang-up.
    port->terminal_->releasePort();
    if (!device_port::preparePseudoTerminal(port->master(), port->deviceBase_)) {
        // When the failure left errno at zero, EIO is reported so the caller still gets a non-zero
        // error.
        error = errno ? errno : EIO;
        message = std::string("cannot prepare the pseudo-terminal: ") + suite::systemErrorText(error);
        return nullptr;
    }
    const std::string& slavePath = port->slavePath();
    // inotify on the slave's path reports opens and closes of it, which is how the program's first
    // open and last close are seen.
    port->openEvents_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (port->openEvents_ < 0 ||
        ::inotify_add_watch(port->openEvents_, slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        error = errno;
        message = std::string("cannot watch the pseudo-terminal: ") + suite::systemErrorText(error);
        return nullptr;
    }
    // The redirect comes last, so COMn points at the terminal only once everything behind it is
    // set up; on any earlier failure the returned null destroys the partly built object.
    port->redirect_ = PortRedirect::create(portFolder, comNumber, slavePath, message);
    if (!port->redirect_) {
        // create gives only a text, so EACCES is reported as the error number.
        error = EACCES;
        return nullptr;
    }
    return port;
}

PortInterposer::~PortInterposer() {
    // The name goes back before the terminal disappears, so a program reopening COMn finds the device.
    if (redirect_)
        redirect_->restore();
    if (openEvents_ >= 0)
        ::close(openEvents_);
}

void PortInterposer::collect(std::vector<pollfd>& fds, bool accept) const {
    if (ended_)
        return;
    // The inotify descriptor is always watched, so an open is noticed even while no program has
    // the port.
    fds.push_back({openEvents_, POLLIN, 0});
    short master = 0;
    if (programOpen_) {
        // With accept false or toDevice_ at the limit, POLLIN is left off and the program's bytes
        // stay in the kernel; POLLOUT still drains what is already pending.
        if (accept && toDevice_.size() < kPendingLimit)
            master |= POLLIN;
        if (!toProgram_.empty())
            master |= POLLOUT;
        // A hung-up master reports POLLHUP whatever is asked, which is how the last close shows.
        fds.push_back({this->master(), master, 0});
    }
    // The device is polled even with no program open, so its bytes are read and dropped and a
    // failing device is still noticed.
    short device = 0;
    if (accept && toProgram_.size() < kPendingLimit)
        device |= POLLIN;
    if (!toDevice_.empty())
        device |= POLLOUT;
    fds.push_back({device_.fd(), device, 0});
}

void PortInterposer::handle(const pollfd& fd) {
    if (ended_ || fd.revents == 0)
        return;
    if (fd.fd == openEvents_) {
        readOpenEvents();
    } else if (fd.fd == master()) {
        // POLLHUP and POLLERR also go to the reader, whose read then returns the hang-up or error
        // that closes the program's side or ends the port.
        if (fd.revents & (POLLIN | POLLHUP | POLLERR))
            readProgram();
        // readProgram ends with flushToDevice, which may call end() and close the master, so the
        // flush is skipped then.
        if (!ended_ && (fd.revents & POLLOUT))
            flushToProgram();
    } else if (fd.fd == device_.fd()) {
        if (fd.revents & (POLLIN | POLLHUP | POLLERR))
            readDevice();
        if (!ended_ && (fd.revents & POLLOUT))
            flushToDevice();
    }
}

void PortInterposer::readOpenEvents() {
    // Aligned for inotify_event so events are read in place; one read may carry several events,
    // each sizeof(inotify_event) plus its name length long.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(openEvents_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->mask & IN_OPEN) {
                // slaveOpens_ counts opens minus closes: a program opening twice gives 2, its
                // first close 1 with nothing reported, its second close 0 and a Close record.
                if (++slaveOpens_ == 1 && !programOpen_)
                    programOpened();
            }
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                if (slaveOpens_ > 0 && --slaveOpens_ == 0 && programOpen_) {
                    readProgram(); // what the program wrote before closing comes first
                    // readProgram may already have read the hang-up and reported the close itself.
                    if (programOpen_)
                        programClosed();
                }
            }
            p += sizeof(inotify_event) + event->len;
        }
    }
}

void PortInterposer::programOpened() {
    programOpen_ = true;
    // findOpener may find nobody if the program has closed already; that 0 goes into the Open
    // record as it is.
    const std::uint32_t pid = static_cast<std::uint32_t>(findOpener(slavePath()));
    std::uint8_t data[4];
    monitor::put32(data, pid);
    sink_(RecordKind::Open, data);
}

void PortInterposer::programClosed() {
    programOpen_ = false;
    slaveOpens_ = 0;
    toProgram_.clear(); // a closed port receives nothing
    sink_(RecordKind::Close, {});
}

void PortInterposer::readProgram() {
    // One extra byte for the flag byte in front of up to kMaxDataSize data bytes.
    std::uint8_t buffer[1 + monitor::kMaxDataSize];
    // Stops at the pending limit; the rest stays in the kernel until collect() asks for POLLIN
    // again.
    while (programOpen_ && toDevice_.size() < kPendingLimit) {
        const ssize_t n = ::read(master(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            // EIO: the slave's last descriptor is closed (the master is hung up).
            programClosed();
            break;
        }
        // Data packets carry TIOCPKT_DATA followed by the bytes; any other flag byte is a notice
        // with no data.
        const std::uint8_t flags = buffer[0];
        if (flags == TIOCPKT_DATA) {
            std::span<const std::uint8_t> data(buffer + 1, static_cast<std::size_t>(n - 1));
            if (data.empty())
                continue;
            // Recorded before it is queued, so the record shows what the program wrote even if the
            // device fails afterwards.
            sink_(RecordKind::Write, data);
            toDevice_.insert(toDevice_.end(), data.begin(), data.end());
            continue;
        }
        if (flags & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) {
            // The program threw away its input or output: so does the device.
            device_port::flush(device_.fd(), flags & TIOCPKT_FLUSHREAD, flags & TIOCPKT_FLUSHWRITE);
            if (flags & TIOCPKT_FLUSHWRITE)
                toDevice_.clear();
            sink_(RecordKind::Flush, {});
        }
        if (flags & TIOCPKT_IOCTL)
            settingsChanged();
    }
    // Queued bytes are offered to the device at once instead of waiting for the next POLLOUT.
    flushToDevice();
}

void PortInterposer::settingsChanged() {
    device_port::keepExtendedProcessing(master());
    const device_port::LineSettings wanted = device_port::readProgram(master(), deviceBase_);
    // The program's settings are read from the master with deviceBase_ passed as the base; when
    // they match what was last reported nothing is written or recorded.
    if (wanted == reported_)
        return;
    // Bytes written before the change go out with the old settings.
    flushToDevice();
    device_port::writeDevice(device_.fd(), wanted);
    // Only changed parts are reported: a baud change alone gives one SetBaudRate record and no
    // SetLineControl.
    if (wanted.baud != reported_.baud) {
        std::uint8_t data[4];
        monitor::put32(data, wanted.baud);
        sink_(RecordKind::SetBaudRate, data);
    }
    if (wanted.control != reported_.control) {
        // The record holds stop bits, parity and data bits in that order.
        const std::uint8_t data[3] = {wanted.control.stopBits, wanted.control.parity,
                                      wanted.control.dataBits};
        sink_(RecordKind::SetLineControl, data);
    }
    reported_ = wanted;
}

void PortInterposer::readDevice() {
    std::uint8_t buffer[monitor::kMaxDataSize];
    while (toProgram_.size() < kPendingLimit) {
        const ssize_t n = ::read(device_.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or any other read error means the device has gone.
        if (n <= 0) {
            end();
            return;
        }
        // While no program has the port open, what arrives is lost, as on a closed port.
        if (!programOpen_)
            continue;
        std::span<const std::uint8_t> data(buffer, static_cast<std::size_t>(n));
        sink_(RecordKind::Read, data);
        toProgram_.insert(toProgram_.end(), data.begin(), data.end());
    }
    flushToProgram();
}

void PortInterposer::flushToDevice() {
    // Any write error other than would-block means the device is unusable, so the port ends.
    if (!writeSome(device_.fd(), toDevice_))
        end();
}

void PortInterposer::flushToProgram() {
    // With no program, bytes for it are dropped, as on a closed port.
    if (!programOpen_) {
        toProgram_.clear();
        return;
    }
    // A write error here means the program has just closed; the hang-up is reported by the next read.
    if (!writeSome(master(), toProgram_))
        toProgram_.clear();
}

void PortInterposer::end() {
    if (ended_)
        return;
    // The Close record comes before the port ends, so the sink sees close and hang-up in that
    // order.
    if (programOpen_)
        programClosed();
    ended_ = true;
    // COMn is put back before the master closes, as in the destructor, so a program reacting to
    // the hang-up by reopening COMn finds the old target.
    redirect_->restore();
    // Closing the master hangs up on the program, as a device that went away does.
    terminal_->closeMaster();
}
