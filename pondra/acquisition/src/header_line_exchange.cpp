#include "pondra/header_line_exchange.h"

#include "suite/com_ports.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace pondra {

namespace {

constexpr std::array<speed_t, 8> kSpeeds{B110, B300, B600, B1200, B2400, B4800, B9600, B19200};

// Owns the port for one exchange.
class Port {
public:
    explicit Port(int fd) : fd_(fd) {}
    ~Port() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool configure(int fd, const HeaderPortSettings& s) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    if (s.baud < 0 || s.baud >= static_cast<int>(kSpeeds.size()) || s.data < 1 || s.data > 4 ||
        s.parity < 0 || s.parity > 4 || s.stop < 0 || s.stop > 2 || s.handshake < 0 || s.handshake > 3)
        return false; // 4 data bits or unknown entries: the line refuses them
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, kSpeeds[static_cast<std::size_t>(s.baud)]);
    ::cfsetospeed(&tio, kSpeeds[static_cast<std::size_t>(s.baud)]);
    static constexpr std::array<tcflag_t, 4> kSizes{CS5, CS6, CS7, CS8};
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= kSizes[static_cast<std::size_t>(s.data - 1)] | CREAD | CLOCAL;
    switch (s.parity) {
    case 1:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        tio.c_cflag |= PARENB;
        break;
    case 3:
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 4:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (s.stop > 0)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (s.handshake == 1 || s.handshake == 3)
        tio.c_iflag |= IXON | IXOFF;
    if (s.handshake >= 2)
        tio.c_cflag |= CRTSCTS;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One read with the dialog's time-outs: up to a second for the whole read, and it ends when the line
// stays quiet for 100 ms after a byte. Returns false only on a failed read.
bool readSome(int fd, std::size_t max, std::string& out) {
    using Clock = std::chrono::steady_clock;
    out.clear();
    auto deadline = Clock::now() + std::chrono::milliseconds(1000);
    while (out.size() < max) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        int wait = out.empty() ? static_cast<int>(left) : static_cast<int>(std::min<long long>(left, 100));
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0)
            break;
        if (!(p.revents & POLLIN))
            return !(p.revents & POLLERR) && !out.empty();
        char buffer[64];
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, max - out.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

int MessageFor(HeaderResult result) {
    switch (result) {
    case HeaderResult::Done:
        return 17110;
    case HeaderResult::OpenFailed:
        return 17100;
    case HeaderResult::Failed:
        return 17111;
    }
    return 17111;
}

std::string CutHeaderLine(std::string_view text) {
    return std::string(text.substr(0, kHeaderLineLength));
}

HeaderResult HeaderLineExchange::Read(const HeaderPortSettings& settings, HeaderLines& lines,
                                      const Step& step) {
    return run(settings, lines, false, step);
}

HeaderResult HeaderLineExchange::Write(const HeaderPortSettings& settings, const HeaderLines& lines,
                                       const Step& step) {
    HeaderLines copy = lines;
    return run(settings, copy, true, step);
}

HeaderResult HeaderLineExchange::run(const HeaderPortSettings& settings, HeaderLines& lines, bool writing,
                                     const Step& step) {
    auto resolved = suite::resolveComPort(settings.port);
    if (!resolved.ok())
        return HeaderResult::OpenFailed;
    Port port(::open(resolved.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (port.fd() < 0 || ::flock(port.fd(), LOCK_EX | LOCK_NB) != 0)
        return HeaderResult::OpenFailed;
    if (!configure(port.fd(), settings))
        return HeaderResult::Failed;

    std::string answer;
    if (!writeAll(port.fd(), "I4\r\n") || !readSome(port.fd(), writing ? 32 : 64, answer))
        return HeaderResult::Failed;
    ::tcflush(port.fd(), TCIOFLUSH);

    for (int i = 1; i <= 5; ++i) {
        std::string& line = lines[static_cast<std::size_t>(i - 1)];
        char request[128];
        if (writing)
            std::snprintf(request, sizeof request, "I31 %d \"%s\"\r\n", i, line.c_str());
        else
            std::snprintf(request, sizeof request, "I31 %d\r\n", i);
        if (!writeAll(port.fd(), request) || !readSome(port.fd(), writing ? 16 : 64, answer))
            return HeaderResult::Failed;
        if (!answer.starts_with("I31 A"))
            return HeaderResult::Failed;
        // I31 A n "text"<CR><LF>: the text starts at 9 and leaves the closing quote and CR LF out.
        if (!writing)
            line = answer.size() >= 12 ? answer.substr(9, answer.size() - 12) : std::string();
        if (step)
            step(i);
    }
    return HeaderResult::Done;
}

} // namespace pondra
