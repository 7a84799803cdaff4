/*
 * Reads or writes an instrument's five header lines over a COM port in one blocking exchange. run
 * opens and configures the port from HeaderPortSettings, sends I4 and reads its answer, and purges
 * the input. It then sends one I31 request per line, checks each answer and, when reading, takes
 * the line text from it. The step callback learns each finished line number, and MessageFor turns
 * the outcome into a message number.
 */
#include "pondra/header_line_exchange.h"

#include "suite/com_ports.h"
#include "suite/port_open_failure.h"
#include "suite/tty_port.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <asm/termbits.h>
#include <poll.h>
#include <unistd.h>

namespace pondra {

namespace {

// Indexed by HeaderPortSettings::baud, so configure refuses any index outside 0 to 7.
constexpr std::array<unsigned, 8> kBauds{110, 300, 600, 1200, 2400, 4800, 9600, 19200};

// Returns 0 or the errno value of the refusal.
int configure(suite::TtyPort& port, const HeaderPortSettings& s) {
    // Accepted ranges are baud 0-7, data 1-4 (5 to 8 data bits once 4 is added below), parity 0-4,
    // stop 0-2 and handshake 0-3.
    if (s.baud < 0 || s.baud >= static_cast<int>(kBauds.size()) || s.data < 1 || s.data > 4 || s.parity < 0 ||
        s.parity > 4 || s.stop < 0 || s.stop > 2 || s.handshake < 0 || s.handshake > 3)
        return EINVAL; // 4 data bits or unknown entries: the line refuses them
    const suite::LineFrame frame{kBauds[static_cast<std::size_t>(s.baud)], s.data + 4,
                                 static_cast<suite::LineParity>(s.parity), s.stop > 0};
    return port.setRaw(frame, [&](termios2& tio) {
        // Handshake 1 adds XON/XOFF in both directions, 2 adds RTS/CTS and 3 adds both, while 0
        // leaves the raw frame unchanged.
        if (s.handshake == 1 || s.handshake == 3)
            tio.c_iflag |= IXON | IXOFF;
        if (s.handshake >= 2)
            tio.c_cflag |= CRTSCTS;
    });
}

// Loops over partial writes and retries an interrupted one. A write of zero bytes or any other
// error returns false, with part of the text possibly already sent.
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
        // Before the first byte the poll may use all the time left, and after it at most 100 ms.
        // For example, a reply whose last byte comes at 300 ms ends the read at about 400 ms.
        int wait = out.empty() ? static_cast<int>(left) : static_cast<int>(std::min<long long>(left, 100));
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0)
            break;
        // Readiness without data, as on a hang-up, fails the read when an error flag is set, and
        // otherwise succeeds only if bytes were already taken.
        if (!(p.revents & POLLIN))
            return !(p.revents & POLLERR) && !out.empty();
        char buffer[64];
        // Takes at most 64 bytes per read and never goes past max.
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

// A value outside the three cases falls through to the same number as Failed.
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

// A text shorter than kHeaderLineLength comes back unchanged.
std::string CutHeaderLine(std::string_view text) {
    return std::string(text.substr(0, kHeaderLineLength));
}

HeaderResult HeaderLineExchange::Read(const HeaderPortSettings& settings, HeaderLines& lines,
                                      const Step& step) {
    return run(settings, lines, false, step);
}

HeaderResult HeaderLineExchange::Write(const HeaderPortSettings& settings, const HeaderLines& lines,
                                       const Step& step) {
    // run fills lines in place when reading, so writing works on a copy and leaves the caller's
    // lines as they were.
    HeaderLines copy = lines;
    return run(settings, copy, true, step);
}

HeaderResult HeaderLineExchange::run(const HeaderPortSettings& settings, HeaderLines& lines, bool writing,
                                     const Step& step) {
    auto resolved = suite::resolveComPort(settings.port);
    suite::TtyPort port;
    // A COM number that does not resolve is treated like an open refused with ENOENT, so both
    // cases fill openFailureReason_ the same way.
    const int refused = resolved.ok() ? port.open(resolved.device) : ENOENT;
    openFailureReason_.clear();
    if (refused != 0) {
        openFailureReason_ =
            suite::portOpenFailureReason("COM" + std::to_string(settings.port), resolved, refused);
        return HeaderResult::OpenFailed;
    }
    if (configure(port, settings) != 0)
        return HeaderResult::Failed;

    std::string answer;
    // The I4 answer is read with a 32- or 64-byte limit, but its content is not checked. The purge
    // then drops anything still arriving, so it is not taken for the first I31 answer.
    if (!writeAll(port.fd(), "I4\r\n") || !readSome(port.fd(), writing ? 32 : 64, answer))
        return HeaderResult::Failed;
    port.purge();

    for (int i = 1; i <= 5; ++i) {
        std::string& line = lines[static_cast<std::size_t>(i - 1)];
        char request[128];
        if (writing)
            std::snprintf(request, sizeof request, "I31 %d \"%s\"\r\n", i, line.c_str());
        else
            std::snprintf(request, sizeof request, "I31 %d\r\n", i);
        if (!writeAll(port.fd(), request) || !readSome(port.fd(), writing ? 16 : 64, answer))
            return HeaderResult::Failed;
        // Every answer must start with the acknowledgement. For example, I31 A 1 "AB" followed by
        // CR LF is 14 bytes and gives substr(9, 2) = AB, and an answer under 12 bytes gives an
        // empty line. When reading, the lines before a failing one have already been replaced.
        if (!answer.starts_with("I31 A"))
            return HeaderResult::Failed;
        // I31 A n "text"<CR><LF>: the text starts at 9 and leaves the closing quote and CR LF out.
        if (!writing)
            line = answer.size() >= 12 ? answer.substr(9, answer.size() - 12) : std::string();
        // Called only after a line has succeeded, with its number from 1 to 5.
        if (step)
            step(i);
    }
    return HeaderResult::Done;
}

} // namespace pondra
