#pragma once

#include "quorvex/monitor/helper_connection.h"
#include "quorvex/monitor/record.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace monitor::testing {

// A private runtime folder (the helper's socket) and port folder, with COMn linked to a pseudo-terminal
// that stands in for the real serial device.
class MonitorSandbox {
public:
    explicit MonitorSandbox(int comNumber = 5);

    std::filesystem::path portLink() const;
    std::string linkTarget() const; // what COMn points at now, empty when it is no link
    std::filesystem::path socket() const { return runtime_.path() / "tevo.sock"; }
    suite::testing::PseudoTerminal& device() { return device_; }
    int comNumber() const { return comNumber_; }

private:
    suite::testing::TempDir runtime_;
    suite::testing::TempDir ports_;
    suite::testing::ScopedEnv runtimeEnv_;
    suite::testing::ScopedEnv portsEnv_;
    suite::testing::PseudoTerminal device_;
    int comNumber_;
};

// The helper started as a child of the test, so the test can kill it.
class HelperProcess {
public:
    HelperProcess();
    ~HelperProcess();
    pid_t pid() const { return pid_; }
    void kill(int signal);
    // Waits for the helper to end; false when it still runs after `timeout`.
    bool waitForExit(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
};

std::unique_ptr<HelperConnection> connectWhenReady(const std::filesystem::path& socket);

struct CapturedRecord {
    RecordHeader header;
    std::vector<std::uint8_t> data;
    RecordKind kind() const { return static_cast<RecordKind>(header.kind); }
    std::string text() const { return std::string(data.begin(), data.end()); }
};

// Reads a monitor's records on a connection of its own, as Quorvex's capture thread does.
class RecordCollector {
public:
    RecordCollector(const std::filesystem::path& socket, std::uint32_t monitorId);
    ~RecordCollector();
    std::vector<CapturedRecord> records();
    // Waits until `done` holds for the records so far.
    bool waitFor(const std::function<bool(const std::vector<CapturedRecord>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The status the helper ended the last wait with (0 while it runs).
    std::uint32_t endStatus();

private:
    void run(std::unique_ptr<HelperConnection> connection, std::uint32_t id);
    std::mutex mutex_;
    std::vector<CapturedRecord> records_;
    std::uint32_t endStatus_ = 0;
    int stop_;
    std::thread thread_;
};

// A terminal program (picocom) run on a pseudo-terminal of its own, as if a user sat at it. It answers
// the cursor position queries line editors send.
class TerminalProgram {
public:
    explicit TerminalProgram(const std::vector<std::string>& argv);
    ~TerminalProgram();
    pid_t pid() const { return pid_; }
    void type(const std::string& keys);
    // Everything the program has shown so far.
    std::string screen();
    bool waitForScreen(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitForExit(std::chrono::milliseconds timeout);

private:
    void pump();
    suite::testing::PseudoTerminal terminal_;
    pid_t pid_ = -1;
    std::string screen_;
    int queries_ = 0;
    bool exited_ = false;
};

std::uint32_t startMonitor(HelperConnection& connection, int comNumber, const std::string& device,
                           std::uint32_t& monitorId);

// Waits until `done` holds.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace monitor::testing
