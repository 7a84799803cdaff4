/*
 * Runs the helper's request loop. Clients connect on a listening socket; each message they send
 * starts with a 4-byte control code, and each reply starts with a 4-byte status. A start request
 * makes a Monitor that owns a port interposer for one COM number, whose callback turns traffic
 * into timed records queued on that Monitor. Clients then wait for a record's size and read it.
 * runOnce must be called over and over, and clients whose replies fail are gathered in doomed_ and
 * dropped only at the end of a round.
 */
#include "helper_server.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

using monitor::ControlCode;
using monitor::RecordKind;

namespace {

// Records queued for a monitor before its port is no longer read: the reader has fallen far behind.
constexpr std::size_t kQueueLimit = 16 * 1024 * 1024;

} // namespace

// Ids start at the process id shifted left by 8 with 1 in the low bits (pid 1000 gives 256001),
// and count up from there.
HelperServer::HelperServer(int listenFd, std::filesystem::path portFolder)
    : listen_(listenFd), portFolder_(std::move(portFolder)),
      nextId_(static_cast<std::uint32_t>(::getpid()) << 8 | 1) {}

// Monitors are removed first, so their waiters receive ECANCELED while the client sockets are
// still open.
HelperServer::~HelperServer() {
    stopAll();
    for (int client : clients_)
        ::close(client);
}

void HelperServer::stopAll() {
    while (!monitors_.empty())
        remove(monitors_.begin()->first);
}

// Descriptors go in a fixed order: the listener at 0, the clients from 1 up to portsFrom, then
// whatever each port adds. A port's flag turns false once its queued bytes reach kQueueLimit.
void HelperServer::runOnce(std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    fds.push_back({listen_, POLLIN, 0});
    for (int client : clients_)
        fds.push_back({client, POLLIN, 0});
    const std::size_t portsFrom = fds.size();
    for (auto& [id, monitor] : monitors_)
        monitor->port->collect(fds, monitor->queuedBytes < kQueueLimit);

    if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0)
        return;
    // Every port sees every port descriptor, so each port must pass over those that are not its
    // own. Ports run before clients, so records made in this round are queued before this round's
    // requests are answered.
    for (std::size_t i = portsFrom; i < fds.size(); ++i)
        for (auto& [id, monitor] : monitors_)
            monitor->port->handle(fds[i]);
    for (std::size_t i = 1; i < portsFrom; ++i)
        if (fds[i].revents && !doomed_.count(fds[i].fd))
            serve(fds[i].fd);
    if (fds[0].revents & POLLIN)
        accept();

    // A port whose device has gone ends its readers' waits once its last record has been read.
    for (auto& [id, monitor] : monitors_) {
        if (monitor->port->ended() && monitor->records.empty()) {
            for (int client : std::exchange(monitor->waiters, {}))
                reply(client, ENODEV);
        }
    }
    // Dropping waits until here because drop erases from the client set and the waiter sets, and
    // can remove monitors, which the loops above walk over.
    for (int client : std::exchange(doomed_, {}))
        drop(client);
}

void HelperServer::accept() {
    const int client = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return;
    ucred peer{};
    socklen_t size = sizeof peer;
    // Only the user who runs the helper may have ports redirected.
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(client);
        return;
    }
    clients_.insert(client);
}

void HelperServer::serve(int client) {
    std::uint8_t message[monitor::kMaxMessageSize];
    // MSG_TRUNC gives a message's real length, so one larger than any request is refused, not cut.
    const ssize_t n = ::recv(client, message, sizeof message, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // A result under 4 has no room for a control code; it covers 0 and every error other than
    // EAGAIN and EINTR, and drops the client.
    if (n < 4) {
        drop(client);
        return;
    }
    // n can exceed the buffer only through MSG_TRUNC; the client stays connected and just gets
    // EMSGSIZE.
    if (static_cast<std::size_t>(n) > sizeof message) {
        reply(client, EMSGSIZE);
        return;
    }
    const auto code = static_cast<ControlCode>(monitor::get32(message));
    const std::span<const std::uint8_t> input(message + 4, static_cast<std::size_t>(n - 4));
    switch (code) {
    case ControlCode::StartMonitor:
        start(client, input);
        break;
    case ControlCode::StopMonitor:
        stop(client, input);
        break;
    case ControlCode::WaitRecord:
        wait(client, input);
        break;
    case ControlCode::ReadRecord:
        read(client, input);
        break;
    case ControlCode::IdleQuery:
        reply(client, 0, monitor::encodeWord(monitors_.empty() ? 1 : 0));
        break;
    default:
        reply(client, EINVAL);
        break;
    }
}

void HelperServer::drop(int client) {
    // erase returns 0 when the client was already dropped, so a second drop does nothing.
    if (!clients_.erase(client))
        return;
    ::close(client);
    std::vector<std::uint32_t> owned;
    for (auto& [id, monitor] : monitors_) {
        monitor->waiters.erase(client);
        if (monitor->owner == client)
            owned.push_back(id);
    }
    // Quorvex has gone (or closed its handle while monitoring): its ports are given back at once.
    for (std::uint32_t id : owned)
        remove(id);
}

void HelperServer::reply(int client, std::uint32_t status, std::span<const std::uint8_t> output) {
    std::vector<std::uint8_t> message(4 + output.size());
    monitor::put32(message.data(), status);
    std::copy(output.begin(), output.end(), message.begin() + 4);
    if (::send(client, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(message.size()))
        doomed_.insert(client); // a client that does not take its replies is given up
}

// The input must decode as one word holding a monitor id. Anything else, or an unknown id, gives
// nullptr, which the callers answer with ENOENT.
HelperServer::Monitor* HelperServer::find(std::span<const std::uint8_t> input) {
    const auto id = monitor::decodeWord(input);
    if (!id)
        return nullptr;
    auto it = monitors_.find(*id);
    return it == monitors_.end() ? nullptr : it->second.get();
}

void HelperServer::start(int client, std::span<const std::uint8_t> input) {
    const auto request = monitor::decodeStart(input);
    if (!request || request->comNumber < 1 || request->comNumber > 255 || request->device.empty()) {
        reply(client, EINVAL);
        return;
    }
    // Only one monitor can exist per COM number, whichever client asks for it.
    for (auto& [id, monitor] : monitors_) {
        if (monitor->comNumber == request->comNumber) {
            reply(client, EBUSY);
            return;
        }
    }
    auto monitor = std::make_unique<Monitor>();
    monitor->id = nextId_++;
    monitor->comNumber = request->comNumber;
    monitor->owner = client;
    monitor->start = std::chrono::steady_clock::now();
    // The callback keeps this raw pointer. It stays valid after the unique_ptr moves into
    // monitors_, because the Monitor itself does not move.
    Monitor* raw = monitor.get();
    int error = 0;
    std::string message;
    monitor->port = PortInterposer::start(
        portFolder_, static_cast<int>(request->comNumber), request->device,
        [this, raw](RecordKind kind, std::span<const std::uint8_t> data) { addRecord(*raw, kind, data); },
        error, message);
    if (!monitor->port) {
        std::fprintf(stderr, "tevo: COM%u: %s\n", request->comNumber, message.c_str());
        reply(client, error ? static_cast<std::uint32_t>(error) : EIO);
        return;
    }
    const std::uint32_t id = monitor->id;
    monitors_.emplace(id, std::move(monitor));
    reply(client, 0, monitor::encodeWord(id));
}

void HelperServer::stop(int client, std::span<const std::uint8_t> input) {
    Monitor* monitor = find(input);
    if (!monitor) {
        reply(client, ENOENT);
        return;
    }
    remove(monitor->id);
    reply(client, 0, monitor::encodeWord(0));
}

void HelperServer::wait(int client, std::span<const std::uint8_t> input) {
    Monitor* monitor = find(input);
    if (!monitor) {
        reply(client, ENOENT);
        return;
    }
    // A record that is already queued is answered at once with its size. Otherwise the client
    // waits until addRecord, the end-of-device check in runOnce, or remove answers it.
    if (!monitor->records.empty())
        reply(client, 0, monitor::encodeWord(static_cast<std::uint32_t>(monitor->records.front().size())));
    else if (monitor->port->ended())
        reply(client, ENODEV); // the device has gone and everything it said has been read
    else
        monitor->waiters.insert(client);
}

void HelperServer::read(int client, std::span<const std::uint8_t> input) {
    Monitor* monitor = find(input);
    if (!monitor) {
        reply(client, ENOENT);
        return;
    }
    if (monitor->records.empty()) {
        reply(client, EAGAIN);
        return;
    }
    // queuedBytes drops with each record read, so a port held back by kQueueLimit is read again
    // once its reader catches up.
    const std::vector<std::uint8_t> record = std::move(monitor->records.front());
    monitor->records.pop_front();
    monitor->queuedBytes -= record.size();
    reply(client, 0, record);
}

void HelperServer::addRecord(Monitor& monitor, RecordKind kind, std::span<const std::uint8_t> data) {
    // Times count milliseconds from the start of the monitoring run.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - monitor.start)
                             .count();
    // The three reserved words hold the sequence number, the monitor id and the COM number. The
    // elapsed milliseconds are split into two halves: 5,000,000,000 ms gives timeHigh 1 and time
    // 705032704.
    monitor::RecordHeader header;
    monitor::put32(header.reserved.data(), ++monitor.sequence);
    monitor::put32(header.reserved.data() + 4, monitor.id);
    monitor::put32(header.reserved.data() + 8, monitor.comNumber);
    header.dataLength = static_cast<std::uint32_t>(data.size());
    header.kind = static_cast<std::uint8_t>(kind);
    header.time = static_cast<std::int32_t>(static_cast<std::uint64_t>(elapsed) & 0xFFFFFFFFu);
    header.timeHigh = static_cast<std::int32_t>(static_cast<std::uint64_t>(elapsed) >> 32);
    std::vector<std::uint8_t> record(monitor::kHeaderSize + data.size());
    monitor::encodeHeader(header, record.data());
    std::copy(data.begin(), data.end(), record.begin() + monitor::kHeaderSize);
    monitor.queuedBytes += record.size();
    monitor.records.push_back(std::move(record));
    wakeWaiters(monitor);
}

void HelperServer::wakeWaiters(Monitor& monitor) {
    // The set is taken and cleared before replying, so each waiter is answered once with the size
    // of the front record and must send another wait to hear of the next one.
    const std::set<int> waiters = std::exchange(monitor.waiters, {});
    for (int client : waiters) {
        if (!monitor.records.empty())
            reply(client, 0, monitor::encodeWord(static_cast<std::uint32_t>(monitor.records.front().size())));
    }
}

void HelperServer::remove(std::uint32_t id) {
    auto it = monitors_.find(id);
    if (it == monitors_.end())
        return;
    // The Monitor leaves the map before the replies go out, and it is destroyed when this function
    // returns.
    std::unique_ptr<Monitor> monitor = std::move(it->second);
    monitors_.erase(it);
    // Waiting readers learn that the monitor has stopped.
    for (int client : monitor->waiters)
        reply(client, ECANCELED);
}
