/*
 * Implements the simulator link over a non-blocking Unix stream socket. connect starts a
 * non-blocking connect and waits for it until the deadline. write encodes one packet and sends all
 * of it, waiting whenever the socket is full. read feeds received chunks to the PacketReader and
 * files each decoded packet in its channel's queue until the requested channel has one. Every wait
 * goes through waitFor, which turns the deadline into poll time-outs. A failure that may leave the
 * byte stream out of step closes the socket; broken() then turns true, and the caller connects
 * again.
 */
#include "sim_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace easyusb23xx {
namespace {

int millisecondsLeft(Clock::time_point deadline) {
    // Rounding up keeps 0.4 ms left from becoming a 0 ms poll that ends early. The clamp turns a
    // passed deadline into 0 and caps waits at one day, so the value fits an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
}

} // namespace

std::unique_ptr<SimLink> SimLink::connect(const std::string& socketPath, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a terminator; address{} zeroed sun_path, so the copied path
    // ends in a zero byte.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path))
        return nullptr;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    // The link owns fd from here on, so each later nullptr return closes the socket through the
    // destructor.
    std::unique_ptr<SimLink> link(new SimLink(fd));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return link;
    // A non-blocking connect reports EINPROGRESS; the socket turning writable marks the end of the
    // attempt.
    if (errno != EINPROGRESS || !link->waitFor(POLLOUT, deadline))
        return nullptr;
    int error = 0;
    socklen_t length = sizeof(error);
    // SO_ERROR holds the outcome of that connect attempt, since poll reports only that it
    // finished.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return nullptr;
    return link;
}

SimLink::~SimLink() {
    close();
}

bool SimLink::broken() const {
    if (fd_ < 0)
        return true;
    pollfd entry{fd_, POLLRDHUP, 0};
    // A zero time-out makes this a check without waiting. POLLRDHUP shows that the simulator
    // closed its end; with no event pending, the link counts as usable.
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void SimLink::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool SimLink::waitFor(short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd_, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready > 0)
            return (entry.revents & events) != 0 || (entry.revents & POLLHUP) != 0;
        // On EINTR the loop polls again with the time left, recomputed from the deadline.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

int SimLink::write(int channel, const std::uint8_t* bytes, int count, Clock::time_point deadline) {
    // An oversized payload is refused before any byte goes out, so the stream stays in step.
    if (fd_ < 0 || count <= 0 || static_cast<std::size_t>(count) > wire::maxPayload)
        return 0;
    const auto packet =
        wire::encodePacket(static_cast<std::uint8_t>(channel),
                           std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)));
    std::size_t sent = 0;
    while (sent < packet.size()) {
        const ssize_t n =
            ::send(fd_, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT, deadline))
            continue;
        // A packet cut short leaves the stream out of step; one never started does not.
        if (sent > 0 || !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            close();
        // Also 0 after part of the packet went out; count is returned only once the whole packet
        // is sent.
        return 0;
    }
    return count;
}

int SimLink::read(int channel, std::uint8_t* buffer, int max, Clock::time_point deadline) {
    // channel indexes pending_ directly; ReadData23xx passes only 0 or 2.
    auto& queue = pending_[static_cast<std::size_t>(channel)];
    while (queue.empty()) {
        if (fd_ < 0)
            return -1;
        if (!waitFor(POLLIN, deadline)) {
            // A reply may still be on its way; dropping the connection keeps it from being taken as the
            // answer to a later command.
            close();
            return -1;
        }
        std::uint8_t chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
        // A wake-up with nothing to read goes back to waiting until the deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // 0 means the simulator closed the connection; any other error ends the link too.
        if (n <= 0) {
            close();
            return -1;
        }
        reader_.feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)));
        while (auto packet = reader_.next())
            pending_[packet->channel].push_back(std::move(packet->payload));
        // After malformed bytes the reader cannot find the next packet boundary, so the connection
        // is dropped.
        if (reader_.failed()) {
            close();
            return -1;
        }
    }
    // One packet is one transfer: a reader asking for less gets the start of it, the rest is dropped.
    const auto payload = std::move(queue.front());
    queue.pop_front();
    // For example, a 10-byte packet read with max 4 returns 4 bytes, and the other 6 are lost.
    const std::size_t taken = std::min(payload.size(), static_cast<std::size_t>(max));
    std::copy_n(payload.begin(), taken, buffer);
    return static_cast<int>(taken);
}

} // namespace easyusb23xx
