#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asks the program to start into: a port to open and its baud rate, a live log,
// a port to monitor.
struct StartOptions {
    std::optional<int> port; // the n of COMn
    std::optional<std::uint32_t> baud;
    std::optional<std::string> log; // the log file's name, variables allowed
    std::optional<int> monitor;     // the n of the COMn to monitor
    // Empty when the command line was understood; otherwise what was wrong with it, for the user.
    std::string error;
};

// Reads "--port COMn", "--baud N", "--log FILE" and "--monitor COMn" (also as "--port=COMn" and so on);
// arguments Qt takes for itself have been removed before.
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);
