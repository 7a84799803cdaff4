// quorvex-echo --pty-link PATH: makes a pseudo-terminal, links PATH to its port side and sends back every
// byte that arrives, so the terminal can be tried without a device. Ends on SIGTERM or SIGINT.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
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
    const std::string link = argv[2];
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    const char* slave = ::ptsname(master);
    // Raw, so bytes come back unchanged; a held slave keeps the line up between openings of the port.
    int held = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    ::tcgetattr(held, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(held, TCSANOW, &tio);
    ::unlink(link.c_str());
    if (::symlink(slave, link.c_str()) != 0) {
        std::perror("symlink");
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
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
            if (w <= 0)
                break;
            done += w;
        }
    }
    ::unlink(link.c_str());
    ::close(held);
    ::close(master);
    return 0;
}
