/*
 * Serves the simulated gauge on a Unix-domain stream socket from one thread: run() polls a stop
 * eventfd, a wake eventfd, the listener and every client, decodes packets per client, and answers
 * commands with a status frame or an acknowledgement. Replies are queued by due time, the reply
 * delay after they were made, and written only by flushDue, so a delay never blocks other clients.
 * Configured faults alter, withhold or delay replies. listen() must succeed before run(); stop()
 * and wake() only write to eventfds that run() polls.
 */
#include "gauge_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace gaugesim {
namespace {

using Clock = std::chrono::steady_clock;
namespace wire = easyusb23xx::wire;

constexpr std::uint8_t readStatus = 0x11;
constexpr std::uint8_t announceBlock = 0x22;
constexpr std::uint8_t zeroCommand = 0x33;
constexpr std::uint8_t switchOffCommand = 0x44;
constexpr std::uint8_t ackOk = 0x01;
constexpr std::uint8_t ackRefused = 0x15;
constexpr std::size_t shortFrameLength = 64;
// The reply delay the slow fault uses when the options give none.
constexpr std::chrono::milliseconds slowDelay{3000};

bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool someoneAnswers(const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    return answered;
}

void signalEvent(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof(one));
}

bool takeEvent(int fd) {
    std::uint64_t count = 0;
    // Reading an eventfd returns and resets its counter; being non-blocking, a read with nothing
    // pending fails and gives false.
    return ::read(fd, &count, sizeof(count)) == sizeof(count);
}

} // namespace

std::optional<Fault> faultFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, Fault> names[] = {
        {"wrong-header", Fault::WrongHeader},
        {"zero-frame", Fault::ZeroFrame},
        {"short-frame", Fault::ShortFrame},
        {"no-answer", Fault::NoAnswer},
        {"bad-ack", Fault::BadAck},
        {"no-ack", Fault::NoAck},
        {"slow", Fault::Slow},
    };
    for (const auto& [text, fault] : names) {
        if (text == name)
            return fault;
    }
    return std::nullopt;
}

GaugeServer::GaugeServer(Gauge gauge, ServerOptions options)
    : gauge_(std::move(gauge)), options_(std::move(options)), started_(Clock::now()),
      stopEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      wakeEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (has(Fault::Slow) && options_.replyDelay.count() == 0)
        options_.replyDelay = slowDelay;
}

GaugeServer::~GaugeServer() {
    for (const auto& [fd, client] : clients_)
        ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
    // Unlinked only after this server's own bind succeeded, so an earlier failure in listen()
    // leaves another simulator's socket file alone.
    if (bound_)
        ::unlink(options_.socketPath.c_str());
    ::close(stopEvent_);
    ::close(wakeEvent_);
}

bool GaugeServer::listen(std::string* error) {
    const auto fail = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    sockaddr_un address;
    if (!fillAddress(options_.socketPath, address))
        return fail("socket path is empty or too long: " + options_.socketPath);
    struct stat existing {};
    if (::lstat(options_.socketPath.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return fail(options_.socketPath + " exists and is not a socket");
        if (someoneAnswers(address))
            return fail("another simulator is answering on " + options_.socketPath);
        ::unlink(options_.socketPath.c_str()); // left behind by a simulator that was killed
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return fail("cannot bind " + options_.socketPath + ": " + std::strerror(errno));
    bound_ = true;
    ::chmod(options_.socketPath.c_str(), 0600);
    if (::listen(listener_, 16) != 0)
        return fail("cannot listen on " + options_.socketPath + ": " + std::strerror(errno));
    return true;
}

void GaugeServer::stop() {
    signalEvent(stopEvent_);
}
void GaugeServer::wake() {
    signalEvent(wakeEvent_);
}

double GaugeServer::seconds(Clock::time_point when) const {
    return std::chrono::duration<double>(when - started_).count();
}

int GaugeServer::pollTimeout() const {
    std::optional<Clock::time_point> next;
    if (!replies_.empty())
        next = replies_.front().due;
    if (wakeAt_ && (!next || *wakeAt_ < *next))
        next = wakeAt_;
    if (!next)
        return -1;
    // Rounded up so poll does not return just before the deadline and spin: a reply due in 2.3 ms
    // gives 3 ms, and anything overdue gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void GaugeServer::run() {
    for (;;) {
        // Rebuilt on each pass because clients come and go; the stop, wake and listener entries
        // keep indices 0, 1 and 2.
        std::vector<pollfd> fds{{stopEvent_, POLLIN, 0}, {wakeEvent_, POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& [fd, client] : clients_)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), pollTimeout()) < 0 && errno != EINTR)
            return;
        // Stop is checked first, so it wins over anything else ready in the same pass.
        if (fds[0].revents & POLLIN)
            return;
        const auto now = Clock::now();
        if ((fds[1].revents & POLLIN) && takeEvent(wakeEvent_))
            wakeAt_ = now;
        if (wakeAt_ && *wakeAt_ <= now) {
            gauge_.wake();
            wakeAt_.reset();
        }
        if (fds[2].revents & POLLIN)
            accept();
        for (std::size_t i = 3; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            const auto found = clients_.find(fds[i].fd);
            // Hang-up and error also set revents; they show up as a failed recv in serve(), which
            // drops the client.
            if (found != clients_.end() && !serve(found->second))
                drop(fds[i].fd);
        }
        flushDue();
    }
}

void GaugeServer::accept() {
    for (;;) {
        // The listener is non-blocking, so this takes every pending connection and stops when none
        // is left or accept fails.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        clients_[fd].fd = fd;
    }
}

bool GaugeServer::serve(Client& client) {
    std::uint8_t chunk[4096];
    const ssize_t n = ::recv(client.fd, chunk, sizeof(chunk), 0);
    // One recv per readiness; a spurious wake-up keeps the client, while an orderly close (0) or
    // any other error drops it.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (n <= 0)
        return false;
    client.reader.feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)));
    while (auto packet = client.reader.next())
        handle(client, *packet);
    return !client.reader.failed();
}

void GaugeServer::handle(Client& client, const wire::Packet& packet) {
    // A switched-off gauge hears nothing.
    if (gauge_.isOff() || packet.payload.empty())
        return;
    if (packet.channel == wire::blockChannel) {
        // A block counts only right after this client announced one, and the flag is cleared
        // first, so each block needs its own announcement.
        if (!client.awaitingBlock)
            return;
        client.awaitingBlock = false;
        gauge_.applyParameterBlock(packet.payload);
        // The frame goes out whether or not the block was accepted, so the client sees which block
        // is in force.
        answerWithFrame(client.fd);
        return;
    }
    if (packet.channel != wire::commandChannel)
        return;
    const auto now = Clock::now();
    switch (packet.payload.front()) {
    case readStatus:
        answerWithFrame(client.fd);
        break;
    case zeroCommand:
        gauge_.zero(seconds(now));
        answerWithFrame(client.fd);
        break;
    case switchOffCommand:
        answerWithFrame(client.fd);
        // Switched off after the frame is queued; from then on handle() ignores every packet until
        // the gauge wakes.
        gauge_.switchOff();
        if (options_.wakeAfter)
            wakeAt_ = now + *options_.wakeAfter;
        break;
    case announceBlock:
        // Set even when the ack is withheld or refused, so the block that follows is still
        // applied.
        client.awaitingBlock = true;
        if (!has(Fault::NoAck))
            send(client.fd, wire::ackChannel, {has(Fault::BadAck) ? ackRefused : ackOk});
        break;
    default:
        break; // unknown commands go unanswered
    }
}

void GaugeServer::answerWithFrame(int fd) {
    if (has(Fault::NoAnswer))
        return;
    const Frame frame = gauge_.statusFrame(seconds(Clock::now()));
    std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    // Faults apply in this order, so zero-frame with wrong-header yields 0x5A followed by zeros,
    // and short-frame keeps only the first 64 bytes.
    if (has(Fault::ZeroFrame))
        std::fill(bytes.begin(), bytes.end(), 0);
    if (has(Fault::WrongHeader))
        bytes[0] = 0x5A;
    if (has(Fault::ShortFrame))
        bytes.resize(shortFrameLength);
    send(fd, wire::frameChannel, std::move(bytes));
}

void GaugeServer::send(int fd, std::uint8_t channel, std::vector<std::uint8_t> payload) {
    Reply reply{Clock::now() + options_.replyDelay, fd, wire::encodePacket(channel, payload)};
    const auto position = std::upper_bound(replies_.begin(), replies_.end(), reply.due,
                                           [](auto due, const Reply& other) { return due < other.due; });
    replies_.insert(position, std::move(reply));
}

void GaugeServer::flushDue() {
    const auto now = Clock::now();
    while (!replies_.empty() && replies_.front().due <= now) {
        Reply reply = std::move(replies_.front());
        replies_.erase(replies_.begin());
        const ssize_t n =
            ::send(reply.fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A program that stopped reading long ago (or left) is let go.
        if (n != static_cast<ssize_t>(reply.bytes.size()))
            drop(reply.fd);
    }
}

void GaugeServer::drop(int fd) {
    if (clients_.erase(fd) == 0)
        return;
    ::close(fd);
    // Queued replies for this fd are discarded so none reach a later connection that reuses the
    // number; an unknown fd returns early, so a second drop never closes twice.
    std::erase_if(replies_, [fd](const Reply& reply) { return reply.fd == fd; });
}

} // namespace gaugesim
