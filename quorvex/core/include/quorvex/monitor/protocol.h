#pragma once

// How Quorvex talks to the capture helper `tevo`: the five control requests of the port monitor, sent
// as messages over a Unix socket of the user (SOCK_SEQPACKET, one request or one reply per message).
//
//   request: control code (4 bytes) + input
//   reply:   status (4 bytes: 0 done, otherwise an errno value) + output
//
// Requests and their input and output:
//   StartMonitor  in: COM number (4) + the port's device as 256 UTF-16 units, zero padded  out: monitor id
//   StopMonitor   in: monitor id                     out: status word, 0 = stopped
//   WaitRecord    in: monitor id                     out: size of the next record, 0 = none yet; the reply
//                                                         comes when a record is there
//   ReadRecord    in: monitor id                     out: the next record (record.h)
//   IdleQuery     in: none                           out: 1 when the helper monitors nothing
// Numbers are little-endian. A monitor belongs to the connection that started it: when that connection
// closes, the helper stops the monitor and gives the port back.

#include "quorvex/monitor/record.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

enum class ControlCode : std::uint32_t {
    StartMonitor = 0x10012004,
    StopMonitor = 0x10012008,
    WaitRecord = 0x1001200C,
    ReadRecord = 0x10012010,
    IdleQuery = 0x10012014,
};

constexpr std::size_t kDeviceNameUnits = 256;
constexpr std::size_t kStartInputSize = 4 + 2 * kDeviceNameUnits;
constexpr std::size_t kMaxMessageSize = 4 + kMaxRecordSize;

struct StartRequest {
    std::uint32_t comNumber = 0;
    std::string device; // UTF-8
};

// The StartMonitor input; a device name longer than 255 UTF-16 units is cut.
std::vector<std::uint8_t> encodeStart(const StartRequest& request);
std::optional<StartRequest> decodeStart(std::span<const std::uint8_t> input);

std::vector<std::uint8_t> encodeWord(std::uint32_t value);
// The word at the start of `bytes`, or nullopt when there are fewer than four.
std::optional<std::uint32_t> decodeWord(std::span<const std::uint8_t> bytes);

// $XDG_RUNTIME_DIR/tevo.sock; without XDG_RUNTIME_DIR a private folder /tmp/tevo-<uid>/. Empty, with
// the reason in `problem`, when that folder exists and is not private to this user.
std::filesystem::path helperSocketPath(std::string* problem = nullptr);

// `folder` created with mode 0700, or an existing one accepted only when it is a real folder (no link)
// of this user with no rights for anyone else.
std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder, std::string& problem);

} // namespace monitor
