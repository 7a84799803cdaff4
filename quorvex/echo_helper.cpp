// quorvex-echo --pty-link PATH: makes a pseudo-terminal, links PATH to its port side and sends back every
// byte that arrives, so the terminal can be tried without a device. Ends on SIGTERM or SIGINT.
#include "suite/pseudo_terminal_pair.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include <poll.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void OnSignal(int) {
    stop = 1;
}
} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 || std::strcmp(argv[1], "--pty-link") != 0) {
        std::fprintf(stderr, "usage: quorvex-echo --pty-link PATH\n");
        return 2;
    }
    // The pair holds its port side open, which keeps the line up between openings of the port.
    std::optional<suite::PseudoTerminalPair> pty;
    try {
        pty.emplace();
        pty->linkAs(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvex-echo: %s\n", e.what());
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    const int master = pty->master();
    char buffer[4096];
    while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == EIO))
                continue;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(master, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EAGAIN) {
                pollfd out{master, POLLOUT, 0};
                ::poll(&out, 1, 200);
                continue;
            }
            if (w <= 0)
                break;
            done += w;
        }
    }
    return 0;
}
