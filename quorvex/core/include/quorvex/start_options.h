#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asks the program to start into: a port to open and its baud rate.
struct StartOptions {
    std::optional<int> port; // the n of COMn
    std::optional<std::uint32_t> baud;
    // Empty when the command line was understood; otherwise what was wrong with it, for the user.
    std::string error;
};

// Reads "--port COMn" and "--baud N" (also as "--port=COMn", "--baud=N"); arguments Qt takes for itself
// have been removed before.
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);
