// balancesim: a balance or force gauge that answers request commands over TCP/IP (CR LF terminated)
// and on a pseudo-terminal (bare commands; a command ends when the line has been quiet for 50 ms or at
// CR LF).
//
//   balancesim [--tcp HOST:PORT] [--pty-link PATH] [--layout nv|stx] [--decimals N] [--unit-digit D]
//              [--values a,b,c | --ramp start:step | --reply TEXT] [--fault none|silence|garbage|lost|slow]
//              [--slow-ms N]
//
// Once listening it prints "ready tcp=HOST:PORT pty=DEVICE" (port 0 picks a free port).
#include "balance_instrument.h"
#include "suite/pseudo_terminal_pair.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// Set by the signal handler and tested once per loop pass. Since poll waits at most 200 ms, the
// loop notices the flag within that time at worst.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

// A reply waiting for its due time. fd is set to -1 when its connection closes first, and the
// reply is then dropped.
struct Pending {
    Clock::time_point due;
    int fd;
    std::string bytes;
};

// buffer holds the bytes after the last LF until the rest of that line arrives.
struct Client {
    int fd;
    std::string buffer;
};

// Loops until every byte is written, waiting up to 100 ms for writability on EAGAIN or EINTR. Any
// other error, or a write of zero bytes, gives up silently and leaves the rest unsent.
void sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

constexpr const char* kHelp =
    "usage: balancesim [--tcp HOST:PORT] [--pty-link PATH] [options]\n"
    "A balance or force gauge answering request commands over TCP/IP (commands end in CR LF, replies in\n"
    "CR LF) and on a pseudo-terminal linked as PATH (bare commands, ended by 50 ms of quiet or LF;\n"
    "sign-and-digits replies are the instruments' seven bytes ending in CR).\n"
    "  --tcp HOST:PORT          listen there (port 0 picks a free one)\n"
    "  --pty-link PATH          create a pseudo-terminal and link it as PATH (e.g. a COMn name)\n"
    "  --layout nv|stx          sign and digits (NV-ZE, RV models) or the STX layout (QT devices)\n"
    "  --decimals N             digits after the point, 0 to 4\n"
    "  --unit-digit D           STX unit digit: 5 kg, 6 lb, 9 HA\n"
    "  --values a,b,c           readings to cycle through\n"
    "  --ramp start:step        readings rising by step\n"
    "  --reply TEXT             answer every reading request with exactly TEXT (CR LF added over TCP/IP)\n"
    "  --fault none|silence|garbage|lost|slow\n"
    "  --slow-ms N              reply delay of the slow fault\n"
    "  --help                   this text\n"
    "Once listening it prints \"ready tcp=HOST:PORT pty=DEVICE\".\n";

// Exit status 2 marks a usage or setup failure. Only the error is printed, not the help text.
int usage(const std::string& error) {
    std::fprintf(stderr, "balancesim: %s\n", error.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    balancesim::InstrumentOptions options;
    std::string tcp;
    std::string ptyLink;
    int slowMs = 1500;
    // Every option except --help takes the following argument as its value, so an option given
    // without a value swallows the next option.
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (i + 1 >= argc)
            return usage("option " + name + " needs a value");
        std::string value = argv[++i];
        std::string error;
        if (name == "--tcp")
            tcp = value;
        else if (name == "--pty-link")
            ptyLink = value;
        else if (name == "--slow-ms")
            slowMs = std::atoi(value.c_str());
        else if (!balancesim::ParseInstrumentOption(name, value, options, error))
            return usage(error);
    }
    if (tcp.empty() && ptyLink.empty())
        return usage("give --tcp HOST:PORT and/or --pty-link PATH");

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Ignoring SIGPIPE means a write to a client that has gone away fails with EPIPE instead of
    // ending the program, and sendAll then gives up.
    std::signal(SIGPIPE, SIG_IGN);
    balancesim::BalanceInstrument instrument(options);

    int listener = -1;
    std::string tcpShown;
    if (!tcp.empty()) {
        // The port is whatever follows the last colon. atoi turns a non-numeric port into 0, which
        // picks a free port. inet_pton here accepts only IPv4 addresses.
        auto colon = tcp.rfind(':');
        if (colon == std::string::npos)
            return usage("--tcp wants HOST:PORT");
        std::string host = tcp.substr(0, colon);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(tcp.c_str() + colon + 1)));
        if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
            return usage("bad address " + host);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0)
            return usage("cannot listen on " + tcp + ": " + std::strerror(errno));
        // Reads back the port actually bound, which is needed when port 0 was given.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        tcpShown = host + ":" + std::to_string(ntohs(address.sin_port));
    }

    // The pair holds its port side open, so the master sees no hang-up whenever the program closes it.
    std::optional<suite::PseudoTerminalPair> pty;
    int master = -1;
    std::string slavePath;
    if (!ptyLink.empty()) {
        try {
            pty.emplace();
            pty->linkAs(ptyLink);
        } catch (const std::exception& e) {
            return usage(std::string("cannot offer the pseudo-terminal: ") + e.what());
        }
        master = pty->master();
        slavePath = pty->portPath();
    }
    // An endpoint that is not configured prints empty after its '='. The flush matters because
    // stdout to a pipe is buffered, and a parent process waits for this line.
    std::printf("ready tcp=%s pty=%s\n", tcpShown.c_str(), slavePath.c_str());
    std::fflush(stdout);

    std::vector<Client> clients;
    std::deque<Pending> pending;
    std::string serialBuffer;
    Clock::time_point serialLastByte{};
    // The same delay goes on every queued reply, so the deque stays in due order with its front as
    // the earliest. The delay is zero except with the Slow fault.
    auto delay = std::chrono::milliseconds(options.fault == balancesim::Fault::Slow ? slowMs : 0);

    auto queue = [&](int fd, std::string bytes) {
        // Empty answers from a silent instrument are never queued.
        if (!bytes.empty())
            pending.push_back({Clock::now() + delay, fd, std::move(bytes)});
    };
    auto serialRequest = [&](const std::string& request) { queue(master, instrument.Answer(request, true)); };

    while (!g_stop) {
        std::vector<pollfd> fds;
        if (listener >= 0)
            fds.push_back({listener, POLLIN, 0});
        if (master >= 0)
            fds.push_back({master, POLLIN, 0});
        for (auto& c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        // 20 ms while serial bytes wait, so the 50 ms quiet check runs on time. The timeout is cut
        // further to the front reply's due time, never below 0.
        int timeout = 200;
        if (!serialBuffer.empty())
            timeout = 20;
        if (!pending.empty()) {
            auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - Clock::now());
            timeout = std::max(0, std::min<int>(timeout, static_cast<int>(wait.count())));
        }
        // A poll failure other than a signal interruption ends the loop and the program.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;

        for (const auto& p : fds) {
            // Hang-up and error also go on to the read, where a result of 0 or less closes a
            // client.
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (p.fd == listener) {
                int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    clients.push_back({fd, {}});
            } else if (p.fd == master) {
                char buffer[256];
                ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) {
                    serialBuffer.append(buffer, static_cast<std::size_t>(n));
                    serialLastByte = Clock::now();
                }
            } else {
                for (auto& c : clients) {
                    if (c.fd != p.fd)
                        continue;
                    char buffer[256];
                    ssize_t n = ::read(c.fd, buffer, sizeof buffer);
                    // On end of stream or an error the client is closed and marked -1 rather than
                    // erased, because clients is being iterated.
                    if (n <= 0) {
                        ::close(c.fd);
                        c.fd = -1;
                        break;
                    }
                    c.buffer.append(buffer, static_cast<std::size_t>(n));
                    // Each complete LF-ended line is answered on the same socket; Answer strips
                    // the CR before the LF.
                    for (auto end = c.buffer.find('\n'); end != std::string::npos;
                         end = c.buffer.find('\n')) {
                        std::string line = c.buffer.substr(0, end);
                        c.buffer.erase(0, end + 1);
                        queue(c.fd, instrument.Answer(line, false));
                    }
                }
            }
        }
        std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        // Replies for sockets closed during this pass are disarmed, because the next accepted
        // client could reuse the same fd number.
        for (auto& pend : pending) {
            bool open = pend.fd == master;
            for (auto& c : clients)
                open = open || c.fd == pend.fd;
            if (!open)
                pend.fd = -1;
        }

        // Serial commands: lines ending in LF (the header commands), or a bare command once quiet.
        for (auto end = serialBuffer.find('\n'); end != std::string::npos; end = serialBuffer.find('\n')) {
            serialRequest(serialBuffer.substr(0, end));
            serialBuffer.erase(0, end + 1);
        }
        // Example: "Q" sent alone is answered 50 ms after its last byte arrived, while bytes
        // arriving less than 50 ms apart join into one command.
        if (!serialBuffer.empty() && Clock::now() - serialLastByte >= std::chrono::milliseconds(50)) {
            serialRequest(serialBuffer);
            serialBuffer.clear();
        }

        // Due replies are written in order and disarmed ones are discarded. sendAll can stall the
        // loop during its waits for writability.
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            if (pending.front().fd >= 0)
                sendAll(pending.front().fd, pending.front().bytes);
            pending.pop_front();
        }
    }

    // Replies that are not yet due are dropped on exit.
    for (auto& c : clients)
        ::close(c.fd);
    if (listener >= 0)
        ::close(listener);
    return 0;
}
