#pragma once

#include "port_interposer.h"
#include "quorvex/monitor/protocol.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The helper's socket: answers the monitor's control requests and runs one interposer per monitored
// port. Everything happens on one thread around poll().
class HelperServer {
public:
    HelperServer(int listenFd, std::filesystem::path portFolder);
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    // Waits up to `timeout` for something to do and does it.
    void runOnce(std::chrono::milliseconds timeout);
    bool idle() const { return clients_.empty() && monitors_.empty(); }
    // Stops every monitor, giving every port name back.
    void stopAll();

private:
    struct Monitor {
        std::uint32_t id = 0;
        std::uint32_t comNumber = 0;
        int owner = -1;
        std::chrono::steady_clock::time_point start;
        std::uint32_t sequence = 0;
        std::deque<std::vector<std::uint8_t>> records;
        std::size_t queuedBytes = 0;
        std::set<int> waiters;
        std::unique_ptr<PortInterposer> port;
    };

    void accept();
    void serve(int client);
    void drop(int client);
    void reply(int client, std::uint32_t status, std::span<const std::uint8_t> output = {});
    void start(int client, std::span<const std::uint8_t> input);
    void stop(int client, std::span<const std::uint8_t> input);
    void wait(int client, std::span<const std::uint8_t> input);
    void read(int client, std::span<const std::uint8_t> input);
    Monitor* find(std::span<const std::uint8_t> input);
    void addRecord(Monitor& monitor, monitor::RecordKind kind, std::span<const std::uint8_t> data);
    void wakeWaiters(Monitor& monitor);
    void remove(std::uint32_t id);

    int listen_;
    std::filesystem::path portFolder_;
    std::set<int> clients_;
    std::set<int> doomed_; // clients to drop once the current round is done
    std::map<std::uint32_t, std::unique_ptr<Monitor>> monitors_;
    std::uint32_t nextId_;
};
