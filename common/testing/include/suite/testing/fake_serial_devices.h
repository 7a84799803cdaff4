#pragma once

#include "suite/serial_devices.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"

#include <map>
#include <memory>
#include <string>

namespace suite::testing {

// A /dev-like folder (with a sysfs-like one and a COM port folder beside it) whose serial devices are
// pseudo-terminals: "ttyUSB0" is a link to a real pty, its by-id entry links to "../../ttyUSB0" as udev
// makes them. Plugging and unplugging add and remove those entries.
class FakeSerialDevices {
public:
    FakeSerialDevices();

    SerialDeviceFolders folders() const;
    const std::filesystem::path& comPorts() const { return comPorts_; }
    const std::filesystem::path& dev() const { return dev_; }

    // Adds dev/<kernelName> for a new pty, and dev/serial/by-id/<byId> when given. With `product` the
    // sysfs entries of a USB device with that manufacturer and product are made too.
    PseudoTerminal& plug(const std::string& kernelName, const std::string& byId = {},
                         const std::string& manufacturer = {}, const std::string& product = {});
    // Marks a built-in line ttySn as having a UART (sysfs "type" 4).
    void markUart(const std::string& kernelName);
    // Removes the device's entries and ends its pty.
    void unplug(const std::string& kernelName);

    PseudoTerminal& pty(const std::string& kernelName) { return *ptys_.at(kernelName); }

private:
    TempDir root_;
    std::filesystem::path dev_, sys_, comPorts_;
    std::map<std::string, std::unique_ptr<PseudoTerminal>> ptys_;
    std::map<std::string, std::string> byIds_;
};

} // namespace suite::testing
