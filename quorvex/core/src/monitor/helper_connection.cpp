#include "quorvex/monitor/helper_connection.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace monitor {

std::unique_ptr<HelperConnection> HelperConnection::connect(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.native().size() >= sizeof address.sun_path)
        return nullptr;
    std::strcpy(address.sun_path, socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Nothing, not even the port's name, goes to a helper some other user serves.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<HelperConnection>(new HelperConnection(fd));
}

HelperConnection::~HelperConnection() {
    ::close(fd_);
}

HelperConnection::Outcome HelperConnection::request(ControlCode code, std::span<const std::uint8_t> input,
                                                    Reply& reply, int stopFd) {
    std::vector<std::uint8_t> message(4 + input.size());
    put32(message.data(), static_cast<std::uint32_t>(code));
    std::copy(input.begin(), input.end(), message.begin() + 4);
    if (::send(fd_, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size()))
        return Outcome::Lost;
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, stopFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return Outcome::Lost;
        }
        // A reply that has arrived is taken even when the stop came at the same time.
        if (fds[0].revents)
            break;
        if (fds[1].revents)
            return Outcome::Stopped;
    }
    std::uint8_t buffer[kMaxMessageSize];
    // MSG_TRUNC gives a message's real length: one too long for any reply is refused, never cut.
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_TRUNC);
    if (n < 4 || static_cast<std::size_t>(n) > sizeof buffer)
        return Outcome::Lost;
    reply.status = get32(buffer);
    reply.output.assign(buffer + 4, buffer + n);
    return Outcome::Replied;
}

bool HelperConnection::requestWord(ControlCode code, std::span<const std::uint8_t> input,
                                   std::uint32_t& word) {
    Reply reply;
    if (request(code, input, reply) != Outcome::Replied || reply.status != 0)
        return false;
    const auto value = decodeWord(reply.output);
    if (!value)
        return false;
    word = *value;
    return true;
}

namespace {

// Starts the helper outside this process's session and without leaving a child to reap: the helper
// must outlive a killed Quorvex long enough to give its ports back.
bool startDetached(const std::filesystem::path& program) {
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::execv(path.c_str(), argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::unique_ptr<HelperConnection> loadHelper(const std::filesystem::path& helperProgram,
                                             const std::filesystem::path& socket) {
    if (auto connection = HelperConnection::connect(socket))
        return connection;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!startDetached(helperProgram))
            continue;
        // The helper needs a moment to take its lock and socket.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto connection = HelperConnection::connect(socket))
                return connection;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return nullptr;
}

} // namespace monitor
