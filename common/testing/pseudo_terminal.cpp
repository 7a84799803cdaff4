/*
 * Drives the test side of a pseudo-terminal pair through its non-blocking master. write loops
 * until every byte is out; read gathers up to a count within a deadline; readAvailable collects
 * until the line goes quiet; hangUp releases the held port and closes the master.
 */
#include "suite/testing/pseudo_terminal.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace suite::testing {

bool PseudoTerminal::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(pair_.master(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A full buffer or an interrupt waits up to 100 ms for room and then retries; any
            // other error returns false, possibly after part of the bytes were written.
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{pair_.master(), POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string PseudoTerminal::read(std::size_t count, std::chrono::milliseconds timeout) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The time left is recomputed on each turn, so a poll that times out or is interrupted ends
    // the loop only once the deadline has passed.
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{pair_.master(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        // Asks for no more than is still wanted, so for a reply longer than `count` the tail stays
        // queued for the next read.
        ssize_t n = ::read(pair_.master(), buf, std::min(sizeof buf, count - out.size()));
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return out;
}

std::string PseudoTerminal::readAvailable(std::chrono::milliseconds quiet) {
    std::string out;
    for (;;) {
        pollfd p{pair_.master(), POLLIN, 0};
        // Each poll waits the full quiet period afresh, so collection continues for as long as the
        // gaps stay shorter than `quiet`.
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            break;
        char buf[4096];
        ssize_t n = ::read(pair_.master(), buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

void PseudoTerminal::hangUp() {
    pair_.releasePort();
    pair_.closeMaster();
}

} // namespace suite::testing
