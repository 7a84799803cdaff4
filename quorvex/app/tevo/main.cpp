// tevo: the port monitor's capture helper. Quorvex starts it when monitoring starts; it answers the
// monitor's requests on a Unix socket of the user, puts itself between a program and the monitored serial
// device, and ends by itself when nobody has used it for a while. See README.md.

#include "helper_server.h"
#include "port_redirect.h"
#include "quorvex/monitor/protocol.h"
#include "suite/com_ports.h"
#include "suite/single_instance_lock.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long the helper stays without a client before it ends.
constexpr auto kIdleLimit = std::chrono::seconds(2);

int listenOn(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "tevo: socket path too long: %s\n", path.c_str());
        return -1;
    }
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Holding the lock means no other helper serves this socket: what is there is left from a dead one.
    ::unlink(path.c_str());
    const mode_t old = ::umask(0077);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 8) != 0) {
        std::fprintf(stderr, "tevo: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: tevo\n"
                        "Serves the port monitor on %s; COM port names are redirected in %s.\n",
                        monitor::helperSocketPath().c_str(), suite::comPortsDirectory().c_str());
            return 0;
        }
    }
    std::string socketProblem;
    const std::filesystem::path socketPath = monitor::helperSocketPath(&socketProblem);
    if (socketPath.empty()) {
        std::fprintf(stderr, "tevo: %s\n", socketProblem.c_str());
        return 1;
    }
    const std::filesystem::path portFolder = suite::comPortsDirectory();

    // One helper per user; a new one waits briefly for an old one that is just ending.
    suite::SingleInstanceLock lock("tevo", socketPath.parent_path());
    if (!lock.tryAcquire(std::chrono::milliseconds(3000))) {
        std::fprintf(stderr, "tevo: %s\n",
                     lock.heldByOther() ? "another helper is running" : lock.error().c_str());
        return 1;
    }
    // Port names a killed helper left pointing at its terminals go back first.
    restoreAbandonedRedirects(portFolder);

    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&signals, s);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN);

    const int listenFd = listenOn(socketPath);
    if (listenFd < 0)
        return 1;

    int status = 0;
    {
        HelperServer server(listenFd, portFolder);
        auto idleSince = std::chrono::steady_clock::now();
        for (;;) {
            server.runOnce(std::chrono::milliseconds(200));
            signalfd_siginfo info;
            if (::read(signalFd, &info, sizeof info) == sizeof info)
                break;
            if (!server.idle()) {
                idleSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - idleSince > kIdleLimit) {
                break;
            }
        }
        // New clients find no socket from here on and start a fresh helper.
        ::unlink(socketPath.c_str());
        server.stopAll();
    }
    ::close(listenFd);
    return status;
}
