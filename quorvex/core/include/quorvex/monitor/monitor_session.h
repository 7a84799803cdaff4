#pragma once

#include "quorvex/monitor/helper_connection.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace monitor {

// Hands a captured record (header + data) on; called in the capture thread.
using RecordHandler = std::function<void(const std::uint8_t* record, std::size_t size)>;
// Told, in the capture thread, that the helper ended the run itself with this status (ENODEV: the
// monitored device has gone and everything it said has been read).
using EndHandler = std::function<void(std::uint32_t status)>;

// The capture thread: waits for the next record on a connection of its own, reads it into an 8192-byte
// buffer and hands it on, or drops it while capture events are off. A helper that has gone ends it
// silently; a helper that ends the run (the device went away) is reported to the end handler.
class CMonitorCapture {
public:
    CMonitorCapture(std::unique_ptr<HelperConnection> connection, std::uint32_t monitorId,
                    RecordHandler handler, const std::atomic<bool>& captureEvents, EndHandler onEnd = {});
    ~CMonitorCapture();
    CMonitorCapture(const CMonitorCapture&) = delete;
    CMonitorCapture& operator=(const CMonitorCapture&) = delete;

    // Sets the stop event and waits for the thread.
    void Stop();
    bool Running() const { return running_; }
    std::uint64_t RecordsRead() const { return recordsRead_; }
    std::size_t SpareBuffers() const;

private:
    void Run();
    std::vector<std::uint8_t> TakeBuffer();
    void ReturnBuffer(std::vector<std::uint8_t> buffer);

    std::unique_ptr<HelperConnection> connection_;
    std::uint32_t id_;
    RecordHandler handler_;
    EndHandler onEnd_;
    const std::atomic<bool>& captureEvents_;
    int stopEvent_;
    std::atomic<bool> running_{true};
    std::atomic<std::uint64_t> recordsRead_{0};
    mutable std::mutex spareMutex_;
    std::vector<std::vector<std::uint8_t>> spare_; // at most one kept
    std::thread thread_;
};

// A port of the port list: its name ("COM3") and the device behind it.
struct MonitorPort {
    std::string name;
    std::string device;
};

// Monitor state of the program: the helper connection (the driver handle), the monitoring run, the
// monitor id and the per-port busy flags.
class CMonitorSession {
public:
    enum class StartResult {
        NoPortChosen, // number outside 1..255
        HelperNotLoaded,
        AlreadyBusy, // the port's busy flag is set: nothing done
        NotListed,   // the port is not in the port list: nothing done, nothing shown
        Refused,     // the helper refused the port (in use, cannot be redirected)
        Started,
    };

    CMonitorSession(std::filesystem::path helperProgram, std::filesystem::path socket);
    ~CMonitorSession();

    StartResult Start(int comNumber, const std::vector<MonitorPort>& ports, RecordHandler handler,
                      EndHandler onEnd = {});
    // Stops the run (when the helper has gone, quietly) and ends the capture thread.
    void Stop();
    // At program end: asks whether the helper is idle and lets it go; it ends by itself when unused.
    void Shutdown();

    bool Monitoring() const { return monitoring_; }
    int MonitoredPort() const { return port_; }
    std::uint32_t MonitorId() const { return monitorId_; }
    bool Busy(int comNumber) const;
    bool HelperLoaded() const { return connection_ != nullptr; }
    bool HelperUsed() const { return used_; }
    void SetHelperProgram(std::filesystem::path program) { helperProgram_ = std::move(program); }
    const CMonitorCapture* Capture() const { return capture_.get(); }

    // Capture events: on by default; off, records are read and dropped.
    std::atomic<bool> captureEvents{true};

private:
    std::filesystem::path helperProgram_;
    std::filesystem::path socket_;
    std::unique_ptr<HelperConnection> connection_;
    std::unique_ptr<CMonitorCapture> capture_;
    std::array<bool, 252> busy_{};
    std::uint32_t monitorId_ = 0;
    int port_ = 0;
    bool monitoring_ = false;
    bool used_ = false;
};

} // namespace monitor
