#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// Programs name serial ports the Windows way ("COM3", "\\.\COM3"). Here COMn is the symlink "COMn" in
// the port folder ($COMPORTS_DIR, default ~/.config/comports/) when there is one, else /dev/ttyS<n-1>.

constexpr int kMinComPort = 1;
constexpr int kMaxComPort = 255;

// The port number in "COMn" or "\\.\COMn" (any case), or nullopt when the name is no COM port name.
std::optional<int> parseComPortName(std::string_view name);

std::filesystem::path comPortsDirectory();

struct ResolvedComPort {
    std::string device; // the path to open; empty when resolution failed
    std::string error;  // why it failed, in words for the user
    bool ok() const { return !device.empty(); }
};

// The device behind COMn. Fails with a clear text for numbers out of range, a symlink to nothing, or a
// path that is no character device.
ResolvedComPort resolveComPort(int number);
ResolvedComPort resolveComPort(std::string_view name);

struct ComPortInfo {
    int number = 0;
    std::string name;        // "COM3"
    std::string device;      // "/dev/pts/4", "/dev/ttyUSB0"
    std::string description; // the readable /dev/serial/by-id name when there is one, else the device
};

// Every COMn that resolves to an existing character device, in number order. Built-in ttyS lines
// whose UART the kernel did not find are left out.
std::vector<ComPortInfo> listComPorts();

} // namespace suite
