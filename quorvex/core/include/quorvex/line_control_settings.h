#pragma once

#include "quorvex/device_control_block.h"

#include <cstdint>

// The advanced line settings edited on the configuration pages. Kept in memory only: every start begins
// with these defaults.
struct LineControlSettings {
    std::uint32_t eventMask = EV_RXCHAR | EV_CTS;
    char flagChar = 0x0A;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    std::uint16_t xonLimit = 100;
    std::uint16_t xoffLimit = 100;
    std::uint32_t rtsControl = 1;
    std::uint32_t dtrControl = 1;
    bool ctsOutputFlow = false;
    bool dsrOutputFlow = false;
    bool dsrSensitivity = false;
    bool xonXoffOutput = false;
    bool xonXoffInput = false;
    bool continueAfterXoff = false;
    bool showTimeoutMessages = false;
    CommTimeouts timeouts{1, 0, 0, 0, 0};
};
