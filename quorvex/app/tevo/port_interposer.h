#pragma once

#include "device_port.h"
#include "port_redirect.h"
#include "quorvex/monitor/record.h"
#include "suite/pseudo_terminal_pair.h"
#include "suite/tty_port.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <poll.h>

// Stands between a program and one serial device: it holds the device, offers a pseudo-terminal in its
// place (COMn points there while this object lives) and passes bytes both ways, reporting each event to
// its sink. The program's writes become write events, the device's bytes read events; the slave's first
// open and last close become open and close events; changes of the program's line settings are copied to
// the device and reported as baud rate and line control events; flushes as flush events.
class PortInterposer {
public:
    using Sink = std::function<void(monitor::RecordKind, std::span<const std::uint8_t>)>;

    // Null, with an errno value and a text, when the device cannot be held or COMn cannot be redirected.
    static std::unique_ptr<PortInterposer> start(const std::filesystem::path& portFolder, int comNumber,
                                                 const std::string& device, Sink sink, int& error,
                                                 std::string& message);
    ~PortInterposer();
    PortInterposer(const PortInterposer&) = delete;
    PortInterposer& operator=(const PortInterposer&) = delete;

    // The descriptors to wait for. With `accept` false nothing new is read (the record queue is full);
    // pending bytes are still delivered.
    void collect(std::vector<pollfd>& fds, bool accept) const;
    // Handles what poll() reported for one of the collected descriptors.
    void handle(const pollfd& fd);

    // True once the device has gone: the program has been hung up on and COMn is restored.
    bool ended() const { return ended_; }
    const std::string& slavePath() const { return terminal_->portPath(); }

private:
    PortInterposer() = default;
    void readProgram();
    void readDevice();
    void readOpenEvents();
    void flushToDevice();
    void flushToProgram();
    void programOpened();
    void programClosed();
    void settingsChanged();
    void end();
    int master() const { return terminal_->master(); }

    Sink sink_;
    suite::TtyPort device_;
    // The program's side; its master goes (hanging up on the program) when the device has gone.
    std::optional<suite::PseudoTerminalPair> terminal_;
    int openEvents_ = -1; // inotify on the slave
    std::unique_ptr<PortRedirect> redirect_;
    device_port::LineSettings deviceBase_; // the device as found: data bits and even parity come from here
    device_port::LineSettings reported_;   // the settings last reported
    std::vector<std::uint8_t> toDevice_;
    std::vector<std::uint8_t> toProgram_;
    int slaveOpens_ = 0; // open descriptions of the slave, counted from inotify
    bool programOpen_ = false;
    bool ended_ = false;
};
