/*
 * Builds a throwaway device tree inside a TempDir for tests. Each plugged device is a symlink in
 * dev to a fresh pseudo-terminal, optionally with a by-id link and with sysfs entries naming a USB
 * product. ptys_ owns the pseudo-terminals by kernel name, and byIds_ remembers by-id names so
 * that unplug removes exactly what plug made.
 */
#include "suite/testing/fake_serial_devices.h"

#include <fstream>

namespace suite::testing {

namespace fs = std::filesystem;

// root_ is declared before the paths, so it is built first and the paths are derived from an
// existing folder; the comPorts folder itself is not created here.
FakeSerialDevices::FakeSerialDevices()
    : dev_(root_ / "dev"), sys_(root_ / "sys"), comPorts_(root_ / "comports") {
    fs::create_directories(dev_ / "serial" / "by-id");
    fs::create_directories(sys_ / "class" / "tty");
}

SerialDeviceFolders FakeSerialDevices::folders() const {
    return {dev_, sys_, comPorts_};
}

PseudoTerminal& FakeSerialDevices::plug(const std::string& kernelName, const std::string& byId,
                                        const std::string& manufacturer, const std::string& product) {
    auto pty = std::make_unique<PseudoTerminal>();
    // create_symlink throws when the name exists, so plugging the same kernel name twice fails
    // instead of replacing the device.
    fs::create_symlink(pty->slavePath(), dev_ / kernelName);
    if (!byId.empty()) {
        // The relative target resolves from dev/serial/by-id back into dev, e.g. "../../ttyUSB0"
        // reaches dev/ttyUSB0.
        fs::create_symlink(fs::path("../..") / kernelName, dev_ / "serial" / "by-id" / byId);
        byIds_[kernelName] = byId;
    }
    if (!product.empty()) {
        // As the kernel lays it out: the tty under the USB interface, under the USB device.
        const fs::path usb = sys_ / "devices" / ("usb-" + kernelName);
        const fs::path tty = usb / "1-1:1.0" / kernelName;
        fs::create_directories(tty);
        std::ofstream(usb / "product") << product << "\n";
        std::ofstream(usb / "manufacturer") << manufacturer << "\n";
        fs::create_directories(sys_ / "class" / "tty" / kernelName);
        // The class entry's device link points at the tty folder; two levels above it lie the
        // product and manufacturer files.
        fs::create_directory_symlink(tty, sys_ / "class" / "tty" / kernelName / "device");
    }
    auto& made = *pty;
    // The returned reference stays valid until unplug, because the map holds the pty by pointer.
    ptys_[kernelName] = std::move(pty);
    return made;
}

void FakeSerialDevices::markUart(const std::string& kernelName) {
    fs::create_directories(sys_ / "class" / "tty" / kernelName);
    std::ofstream(sys_ / "class" / "tty" / kernelName / "type") << "4\n";
}

void FakeSerialDevices::unplug(const std::string& kernelName) {
    // Errors are collected and ignored, so unplugging a name that was never plugged neither throws
    // nor changes anything.
    std::error_code ec;
    fs::remove(dev_ / kernelName, ec);
    if (auto id = byIds_.find(kernelName); id != byIds_.end()) {
        fs::remove(dev_ / "serial" / "by-id" / id->second, ec);
        byIds_.erase(id);
    }
    fs::remove_all(sys_ / "class" / "tty" / kernelName, ec);
    fs::remove_all(sys_ / "devices" / ("usb-" + kernelName), ec);
    ptys_.erase(kernelName);
}

} // namespace suite::testing
