#pragma once

#include "suite/serial_devices.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// Programs name serial ports the Windows way ("COM3", "\\.\COM3"). Here COMn is the symlink "COMn" in
// the port folder ($COMPORTS_DIR, default ~/.config/comports/) when there is one, else /dev/ttyS<n-1>.
// Serial devices get their number the first time a port list is made (assignComPortNumbers below).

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
ResolvedComPort resolveComPort(int number, const SerialDeviceFolders& folders);
ResolvedComPort resolveComPort(int number);
ResolvedComPort resolveComPort(std::string_view name);

struct ComPortInfo {
    int number = 0;
    std::string name;        // "COM3"
    std::string device;      // the node behind it: "/dev/ttyUSB0", "/dev/pts/4"
    std::string kernelName;  // what the system calls it: "ttyUSB0", "pts/4"
    std::string description; // what it is ("FTDI FT232R USB UART"); empty when nothing tells

    // "COM3 — FTDI FT232R USB UART (ttyUSB0)", or "COM7 (pts/4)" without a description.
    std::string label() const;
};

// What assignComPortNumbers did: the links it made ("COM3" and what it points to), and why a device got
// no number (the folder cannot be written, all numbers are taken).
struct ComPortAssignment {
    std::vector<std::pair<int, std::filesystem::path>> made;
    std::vector<std::string> errors;
};

// Gives every serial device present that no COMn leads to yet the lowest free number, as a symlink in
// the port folder to its by-id path (so the adapter keeps the number across re-plugs and reboots), else
// to its node. A built-in ttySn takes COM<n+1> when that is free. Numbers with any entry in the folder are
// taken, whatever the entry is; nothing is ever renumbered or removed. A port the monitor has redirected
// still counts as leading to its device.
ComPortAssignment assignComPortNumbers(const SerialDeviceFolders& folders);

// Numbers the devices present (as above), then lists every COMn that leads to an existing character
// device, in number order. Built-in ttyS lines whose UART the kernel did not find are left out.
std::vector<ComPortInfo> listComPorts(const SerialDeviceFolders& folders);
std::vector<ComPortInfo> listComPorts();

} // namespace suite
