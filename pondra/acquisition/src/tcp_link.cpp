/*
 * Connects to an instrument over TCP/IP and carries one command and its reply per Exchange.
 * Connect reads the address from the interface string and keeps the socket. Exchange first drops
 * stale bytes through discardPending, sends the command with CR LF, then collects bytes until its
 * deadlines run out. A lost peer is recorded by peerGone rather than reported at once. After that,
 * every Exchange returns an empty string until Close or a new Connect clears the state.
 */
#include "pondra/tcp_link.h"

#include "pondra/interface_string.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pondra {

TcpLink::~TcpLink() {
    Close();
}

bool TcpLink::Connect(std::string_view interfaceString) {
    // A new Connect always starts from a closed link, so a failed Connect leaves no old socket
    // open.
    Close();
    TcpAddress target;
    if (!ReadTcpAddress(interfaceString, target))
        return false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(target.port));
    std::uint32_t host = 0;
    for (int part : target.address)
        host = (host << 8) | static_cast<std::uint32_t>(part & 0xFF);
    address.sin_addr.s_addr = htonl(host);
    // A blocking connect: it waits as long as the system's own connect timeout.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    socket_ = fd;
    port_ = target.port;
    return true;
}

std::string TcpLink::Exchange(std::string_view command) {
    if (socket_ < 0 || peerGone_)
        return {};
    // Set when the peer closed right after sending a reply. The next request is marked as lost
    // rather than sent.
    if (closedAfterReply_) {
        // The last reply came with the instrument's goodbye: this request has no one to answer it.
        peerGone("recv()", 0);
        return {};
    }
    if (!discardPending())
        return {};
    std::string request(command);
    request += "\r\n";
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
        peerGone("send()", errno);
        return {};
    }
    using Clock = std::chrono::steady_clock;
    // Three limits apply. Before any byte arrives, the loop waits until givenUp. Once a byte has
    // come, it waits until settled. Once a CR or LF has been seen, it waits only until the earlier
    // of settled and the last byte plus kLineQuiet.
    const Clock::time_point settled = Clock::now() + settle_;
    const Clock::time_point givenUp = settled + receiveWait_;
    std::string reply;
    Clock::time_point lastByte;
    bool lineEnded = false;
    while (reply.size() < kReplyCapacity) {
        // A reply that has begun gets the settle time; a finished line only a short quiet spell more.
        Clock::time_point until = givenUp;
        if (!reply.empty())
            until = lineEnded ? std::min(settled, lastByte + kLineQuiet) : settled;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            break;
        // Rounded up, so a remainder below one millisecond still polls for 1 ms instead of 0,
        // which would spin.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        pollfd p{socket_, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR)
            break;
        // A timeout or EINTR goes back to recompute the limit. The loop ends through the now >=
        // until check.
        if (ready <= 0)
            continue;
        char buffer[kReplyCapacity];
        // It reads at most the room left, so the reply never passes kReplyCapacity, and the loop
        // ends when the reply is full.
        ssize_t n = ::recv(socket_, buffer, kReplyCapacity - reply.size(), 0);
        if (n == 0) {
            // Closed by the instrument: what it said before is still its reply.
            if (reply.empty())
                peerGone("recv()", 0);
            else
                closedAfterReply_ = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            peerGone("recv()", errno);
            return {};
        }
        std::string_view received(buffer, static_cast<std::size_t>(n));
        // The line end is looked for in each new chunk only. CR and LF stay in the returned reply.
        lineEnded = lineEnded || received.find_first_of("\r\n") != std::string_view::npos;
        reply += received;
        lastByte = Clock::now();
    }
    return reply;
}

bool TcpLink::discardPending() {
    char buffer[512];
    // An instrument that never stops sending must not hold the request back: a bounded amount goes.
    for (std::size_t dropped = 0; dropped < 65536;) {
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            dropped += static_cast<std::size_t>(n);
            continue;
        }
        // A read of 0 on a stream socket means the peer closed the connection.
        if (n == 0) {
            peerGone("recv()", 0);
            return false;
        }
        if (errno == EINTR)
            continue;
        // The queue is empty, so the request can go.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        peerGone("recv()", errno);
        return false;
    }
    return true;
}

// This only records the failing step and errno; the socket stays open until Close.
void TcpLink::peerGone(std::string_view step, int error) {
    peerGone_ = true;
    peerGoneStep_ = step;
    peerGoneError_ = error;
}

void TcpLink::Close() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    // Every peer flag is cleared so the same object can Connect again.
    port_ = 0;
    peerGone_ = false;
    closedAfterReply_ = false;
    peerGoneError_ = 0;
    peerGoneStep_ = {};
}

} // namespace pondra
