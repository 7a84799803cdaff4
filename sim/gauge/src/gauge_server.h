#pragma once

#include "easyusb23xx_wire.h"
#include "gauge.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gaugesim {

// Misbehaviours the simulator can be told to show.
enum class Fault {
    WrongHeader, // status frames start with 5A instead of 55
    ZeroFrame,   // status frames are all zeros
    ShortFrame,  // status frames stop after 64 bytes
    NoAnswer,    // no status frames at all
    BadAck,      // the parameter write is acknowledged with 0x15 instead of 0x01
    NoAck,       // the parameter write is not acknowledged
    Slow,        // every answer comes later than the program waits (3 s unless a reply delay is set)
};

std::optional<Fault> faultFromName(std::string_view name);

struct ServerOptions {
    std::string socketPath;
    std::set<Fault> faults;
    std::chrono::milliseconds replyDelay{0};
    // After switching off, answer again after this long; without it the gauge stays off until wake().
    std::optional<std::chrono::milliseconds> wakeAfter;
};

// Serves one simulated gauge on a Unix stream socket in the packet form of the transfer library. Any
// number of programs may connect; they share the gauge.
class GaugeServer {
public:
    GaugeServer(Gauge gauge, ServerOptions options);
    ~GaugeServer();
    GaugeServer(const GaugeServer&) = delete;
    GaugeServer& operator=(const GaugeServer&) = delete;

    // Binds the socket. Fails when the path is in use by a live simulator or is not a socket.
    bool listen(std::string* error);
    // Serves until stop().
    void run();
    // Both may be called from another thread or a signal handler.
    void stop();
    void wake();

private:
    struct Client {
        int fd = -1;
        easyusb23xx::wire::PacketReader reader;
        bool awaitingBlock = false;
    };
    struct Reply {
        std::chrono::steady_clock::time_point due;
        int fd;
        std::vector<std::uint8_t> bytes;
    };

    double seconds(std::chrono::steady_clock::time_point when) const;
    void accept();
    bool serve(Client& client); // false when the client is gone
    void handle(Client& client, const easyusb23xx::wire::Packet& packet);
    void answerWithFrame(int fd);
    void send(int fd, std::uint8_t channel, std::vector<std::uint8_t> payload);
    void flushDue();
    void drop(int fd);
    int pollTimeout() const;
    bool has(Fault fault) const { return options_.faults.contains(fault); }

    Gauge gauge_;
    ServerOptions options_;
    std::chrono::steady_clock::time_point started_;
    std::optional<std::chrono::steady_clock::time_point> wakeAt_;
    int listener_ = -1;
    bool bound_ = false;
    int stopEvent_ = -1;
    int wakeEvent_ = -1;
    std::map<int, Client> clients_;
    std::vector<Reply> replies_; // ordered by due time
};

} // namespace gaugesim
