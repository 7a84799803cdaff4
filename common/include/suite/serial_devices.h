#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace suite {

// Where serial devices and COM port names are looked up. Programs use the system's folders; tests and
// demonstrations point them at folders of their own (a /dev-like folder whose entries lead to
// pseudo-terminals).
struct SerialDeviceFolders {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sys = "/sys";
    std::filesystem::path comPorts; // the COMn symlinks

    // /dev, /sys and the COM port folder, each replaced by $COMPORTS_DEV, $COMPORTS_SYS and $COMPORTS_DIR
    // when set.
    static SerialDeviceFolders fromEnvironment();
};

// A serial device present now.
struct SerialDevice {
    std::filesystem::path path; // the name a COM port links to: its by-id path when it has one
    std::filesystem::path node; // the device node behind it now, with every link resolved
    std::string kernelName;     // "ttyUSB0"
    int builtinIndex = -1;      // n for a built-in line ttySn, else -1
};

// The devices present, in the order they are numbered: every /dev/serial/by-id entry, then ttyUSB*,
// ttyACM* and the ttyS* lines that have a UART, each device once.
std::vector<SerialDevice> findSerialDevices(const SerialDeviceFolders& folders);

// What the device is, for people ("FTDI FT232R USB UART"): the USB product from sysfs, else taken from
// its by-id name; empty when neither tells.
std::string readableDeviceName(const SerialDeviceFolders& folders, const SerialDevice& device);

// The product in a by-id name: "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" gives
// "FTDI FT232R USB UART" (bus, serial number and interface dropped).
std::string productFromById(const std::string& byIdName);

} // namespace suite
