#pragma once

#include <cstddef>
#include <cstdint>

struct DeviceControlBlock;

// Modem status bits as the line status pane reads them.
enum : std::uint32_t { MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80 };

// Transmit hold flags, bit 0 to 6: CTS hold, DSR hold, RLSD hold, XOFF hold, XOFF sent, EOF sent, Tx char.
enum : std::uint32_t {
    kCtsHold = 1u << 0,
    kDsrHold = 1u << 1,
    kRlsdHold = 1u << 2,
    kXoffHold = 1u << 3,
    kXoffSent = 1u << 4,
    kEofSent = 1u << 5,
    kTxChar = 1u << 6,
};

struct CommStatus {
    std::uint32_t flags = 0;
    std::size_t inQueue = 0;
    std::size_t outQueue = 0;
    bool operator==(const CommStatus&) const = default;
};

// The modem lines of an open port; 0 and success for a line without modem lines (a pseudo-terminal).
int QueryModemStatus(int fd, std::uint32_t& modem);
// Queue counts and the hold flags the tty lets us know: the driver holds output for CTS only, when
// hardware flow control is on and CTS is low; it tells nothing about DSR, RLSD or XOFF holds.
int QueryCommStatus(int fd, const DeviceControlBlock& line, CommStatus& status);
// The hold flags for given modem lines and line state (what QueryCommStatus derives).
std::uint32_t HoldFlags(std::uint32_t modem, const DeviceControlBlock& line);
