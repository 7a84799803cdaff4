// quorvex-echo --pty-link PATH [--talk MS]: makes a pseudo-terminal, links PATH to its port side and sends
// back every byte that arrives, so the terminal can be tried without a device. With --talk it also plays
// a temperature and humidity logger that reports one reading line every MS milliseconds. Ends on SIGTERM
// or SIGINT.
#include "suite/pseudo_terminal_pair.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void OnSignal(int) {
    stop = 1;
}

// One report of the logger: number, local time, temperature and humidity drifting slowly.
std::string ReadingLine(unsigned number) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char clock[32];
    std::strftime(clock, sizeof clock, "%Y-%m-%d %H:%M:%S", &local);
    const double t = number / 20.0;
    char line[128];
    std::snprintf(line, sizeof line, "#%04u  %s  T=%6.2f C  RH=%5.1f %%\r\n", number % 10000, clock,
                  21.5 + 1.8 * std::sin(t) + 0.05 * (number % 3), 46.0 - 6.5 * std::sin(t * 0.7));
    return line;
}

// Writes what the line takes now; a report nobody reads is dropped rather than held up.
void WriteSome(int master, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t w = ::write(master, data + done, size - done);
        if (w < 0 && errno == EAGAIN) {
            pollfd out{master, POLLOUT, 0};
            if (::poll(&out, 1, 200) <= 0)
                return;
            continue;
        }
        if (w <= 0)
            return;
        done += std::size_t(w);
    }
}
} // namespace

int main(int argc, char* argv[]) {
    const bool talk = argc == 5 && std::strcmp(argv[3], "--talk") == 0;
    if ((argc != 3 && !talk) || std::strcmp(argv[1], "--pty-link") != 0) {
        std::fprintf(stderr, "usage: quorvex-echo --pty-link PATH [--talk MS]\n");
        return 2;
    }
    const long talkMs = talk ? std::strtol(argv[4], nullptr, 10) : 0;
    if (talk && talkMs <= 0) {
        std::fprintf(stderr, "quorvex-echo: --talk needs a number of milliseconds\n");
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
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextReport = Clock::now();
    unsigned reports = 0;
    while (!stop) {
        int wait = 200;
        if (talk) {
            const auto now = Clock::now();
            if (now >= nextReport) {
                const std::string line = ReadingLine(++reports);
                WriteSome(master, line.data(), line.size());
                nextReport += std::chrono::milliseconds(talkMs);
                if (nextReport < now)
                    nextReport = now + std::chrono::milliseconds(talkMs);
            }
            wait = int(std::chrono::ceil<std::chrono::milliseconds>(nextReport - Clock::now()).count());
            wait = wait < 0 ? 0 : (wait > 200 ? 200 : wait);
        }
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, wait) <= 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == EIO))
                continue;
            break;
        }
        WriteSome(master, buffer, std::size_t(n));
    }
    return 0;
}
