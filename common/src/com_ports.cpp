/*
 * Maps Windows-style COMn names to Linux serial devices through a folder of symlinks named COM1 to
 * COM255. A link COMn leads to a device; without a link, COMn falls back to the built-in line
 * ttyS(n-1). assignComPortNumbers gives each found device that no number reaches a link,
 * preferring its built-in number and otherwise the lowest free one. listComPorts runs the
 * numbering, then describes every number that resolves to a character device. Numbers redirected
 * by the port monitor are read through their ".COMn.monitored" note, so the original device still
 * counts.
 */
#include "suite/com_ports.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

#include <sys/stat.h>

namespace suite {
namespace fs = std::filesystem;

// Takes "COM" in any case plus one to three digits with no leading zero, with or without a "\\.\"
// prefix. "com7" gives 7; "COM07", "COM0" and numbers beyond kMaxComPort give nothing.
std::optional<int> parseComPortName(std::string_view name) {
    if (name.substr(0, 4) == "\\\\.\\")
        name.remove_prefix(4);
    if (name.size() < 4 || name.size() > 6)
        return std::nullopt;
    auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
    if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M')
        return std::nullopt;
    int number = 0;
    for (char c : name.substr(3)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (name[3] == '0' || number < kMinComPort || number > kMaxComPort)
        return std::nullopt;
    return number;
}

// Checked in order: COMPORTS_DIR, $XDG_CONFIG_HOME/comports, then $HOME/.config/comports. An empty
// variable is skipped, and "/" stands in for an unset HOME.
fs::path comPortsDirectory() {
    if (const char* dir = std::getenv("COMPORTS_DIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return fs::path(config) / "comports";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".config" / "comports";
}

namespace {

std::string comName(int number) {
    return "COM" + std::to_string(number);
}

bool isCharacterDevice(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

fs::path builtinLine(const SerialDeviceFolders& folders, int number) {
    // COM1 is ttyS0, COM3 is ttyS2.
    return folders.dev / ("ttyS" + std::to_string(number - 1));
}

// While the port monitor watches COMn, the link points at the monitor's terminal and a note beside it
// keeps the original: "link <target>", or "nolink" when COMn had no link of its own.
std::optional<fs::path> monitoredOriginal(const SerialDeviceFolders& folders, int number, bool& monitored) {
    // A missing note reads as no lines and gives nullopt with monitored false. Only the first
    // "link " or "nolink" line counts.
    std::ifstream note(folders.comPorts / ("." + comName(number) + ".monitored"));
    monitored = false;
    std::string line;
    while (std::getline(note, line)) {
        if (line.rfind("link ", 0) == 0) {
            monitored = true;
            return fs::path(line.substr(5));
        }
        if (line == "nolink") {
            monitored = true;
            return builtinLine(folders, number);
        }
    }
    return std::nullopt;
}

// The numbers in use in the port folder, each with the device node it leads to when that exists now.
std::map<int, fs::path> takenNumbers(const SerialDeviceFolders& folders) {
    std::map<int, fs::path> taken;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folders.comPorts, ec)) {
        std::string name = entry.path().filename().string();
        // ".COM3.monitored" becomes "COM3" (one leading dot and ten trailing characters dropped),
        // so a number with only a note still counts as taken.
        if (name.size() > 11 && name.front() == '.' && name.ends_with(".monitored"))
            name = name.substr(1, name.size() - 11);
        const auto number = parseComPortName(name);
        // Rejects names that parse but are not the plain spelling, such as "com3".
        if (!number || name != comName(*number))
            continue;
        bool monitored = false;
        fs::path target = monitoredOriginal(folders, *number, monitored).value_or(fs::path());
        if (!monitored) {
            std::error_code linkError;
            target = fs::read_symlink(folders.comPorts / name, linkError);
        }
        // A relative link target is taken from the port folder, as the kernel does for symlinks.
        if (target.is_relative() && !target.empty())
            target = folders.comPorts / target;
        std::error_code nodeError;
        // canonical() follows every link to the real node. A dangling target stores an empty path,
        // yet the number stays taken.
        const fs::path node = target.empty() ? fs::path() : fs::canonical(target, nodeError);
        taken[*number] = nodeError ? fs::path() : node;
    }
    return taken;
}

// The kernel's name for a node under /dev ("/dev/pts/4" gives "pts/4").
std::string kernelNameOf(const fs::path& node) {
    const std::string text = node.string();
    return text.rfind("/dev/", 0) == 0 ? text.substr(5) : text;
}

} // namespace

// "COM3 — description (ttyUSB0)", or "COM3 (ttyS2)" without a description.
std::string ComPortInfo::label() const {
    std::string text = name;
    if (!description.empty())
        text += " \u2014 " + description;
    return text + " (" + kernelName + ")";
}

// A link wins over the built-in line and must end at a character device. On success the link's own
// path is returned, not its target.
ResolvedComPort resolveComPort(int number, const SerialDeviceFolders& folders) {
    const std::string name = comName(number);
    if (number < kMinComPort || number > kMaxComPort)
        return {{}, "There is no port " + name + ": port numbers run from 1 to 255."};
    const fs::path link = folders.comPorts / name;
    std::error_code ec;
    // symlink_status sees a link as a link even when it dangles, so a broken link is reported
    // rather than falling back to ttyS.
    if (fs::is_symlink(fs::symlink_status(link, ec))) {
        std::error_code ec2;
        const fs::path target = fs::canonical(link, ec2);
        if (ec2)
            return {{},
                    name + " points to " + fs::read_symlink(link, ec).string() + ", which does not exist."};
        if (!isCharacterDevice(target))
            return {{}, name + " points to " + target.string() + ", which is not a serial device."};
        return {link.string(), {}};
    }
    const fs::path builtin = builtinLine(folders, number);
    if (!isCharacterDevice(builtin))
        return {{},
                name + " does not exist: no link in " + folders.comPorts.string() + " and no " +
                    builtin.string() + "."};
    return {builtin.string(), {}};
}

ResolvedComPort resolveComPort(int number) {
    return resolveComPort(number, SerialDeviceFolders::fromEnvironment());
}

ResolvedComPort resolveComPort(std::string_view name) {
    auto number = parseComPortName(name);
    if (!number)
        return {{}, "\"" + std::string(name) + "\" is not a port name such as COM1."};
    return resolveComPort(*number);
}

ComPortAssignment assignComPortNumbers(const SerialDeviceFolders& folders) {
    ComPortAssignment result;
    std::vector<SerialDevice> devices = findSerialDevices(folders);
    std::map<int, fs::path> taken = takenNumbers(folders);
    std::vector<const SerialDevice*> unnumbered;
    for (const auto& device : devices) {
        bool numbered = false;
        // A device counts as numbered when any taken number leads to its node.
        for (const auto& [number, node] : taken)
            numbered = numbered || node == device.node;
        if (!numbered)
            unnumbered.push_back(&device);
    }
    if (unnumbered.empty())
        return result;

    std::error_code ec;
    fs::create_directories(folders.comPorts, ec);
    // Links are made with one system call that fails when the name exists, so two programs numbering at
    // the same moment never share a number: the loser takes the next one.
    auto link = [&](const SerialDevice& device, int number) {
        // A number that fails for any reason is marked taken with an empty node, so this run does
        // not try it again. A name clash is silent, since another program got there first.
        if (taken.count(number))
            return false;
        std::error_code linkError;
        fs::create_symlink(device.path, folders.comPorts / comName(number), linkError);
        if (linkError) {
            taken[number] = fs::path();
            if (linkError != std::errc::file_exists)
                result.errors.push_back("Cannot make " + comName(number) + " in " +
                                        folders.comPorts.string() + ": " + linkError.message());
            return false;
        }
        taken[number] = device.node;
        result.made.emplace_back(number, device.path);
        return true;
    };
    std::vector<const SerialDevice*> rest;
    // First pass: each built-in line asks for its own number (ttyS2 wants COM3), before any other
    // device can take that number. Devices with no built-in index, or whose number is taken, wait
    // for the second pass.
    for (const SerialDevice* device : unnumbered)
        if (device->builtinIndex < 0 || device->builtinIndex + 1 > kMaxComPort ||
            !link(*device, device->builtinIndex + 1))
            rest.push_back(device);
    for (const SerialDevice* device : rest) {
        bool done = false;
        // Second pass: the lowest free number. With COM1 and COM3 taken, a USB adapter gets COM2.
        // The first real error stops the whole run.
        for (int number = kMinComPort; number <= kMaxComPort && !done && result.errors.empty(); ++number)
            done = link(*device, number);
        if (!done && result.errors.empty())
            result.errors.push_back("No free COM number is left for " + device->path.string() + ".");
        if (!result.errors.empty())
            break;
    }
    return result;
}

std::vector<ComPortInfo> listComPorts(const SerialDeviceFolders& folders) {
    // Numbering runs first so new devices show up under their fresh links; the devices are then
    // found again.
    assignComPortNumbers(folders);
    const std::vector<SerialDevice> devices = findSerialDevices(folders);
    std::vector<ComPortInfo> ports;
    for (int n = kMinComPort; n <= kMaxComPort; ++n) {
        const std::string name = comName(n);
        std::error_code ec;
        // symlink_status, so a dangling link still counts as an entry; resolveComPort then rejects
        // it.
        const bool entry = fs::exists(fs::symlink_status(folders.comPorts / name, ec));
        if (!entry) {
            // A built-in line without a link counts only when it has a UART.
            const fs::path builtin = builtinLine(folders, n);
            bool present = false;
            for (const auto& device : devices)
                present = present || (device.builtinIndex == n - 1 && device.path == builtin);
            if (!present)
                continue;
        }
        const ResolvedComPort port = resolveComPort(n, folders);
        if (!port.ok())
            continue;
        ComPortInfo info;
        info.number = n;
        info.name = name;
        std::error_code ec2;
        // The canonical node is matched against the found devices for the kernel name and readable
        // description. Without a match, the name comes from stripping "/dev/".
        const fs::path node = fs::canonical(port.device, ec2);
        info.device = ec2 ? port.device : node.string();
        info.kernelName = kernelNameOf(info.device);
        for (const auto& device : devices) {
            if (device.node == node) {
                info.kernelName = device.kernelName;
                info.description = readableDeviceName(folders, device);
                break;
            }
        }
        ports.push_back(std::move(info));
    }
    return ports;
}

std::vector<ComPortInfo> listComPorts() {
    return listComPorts(SerialDeviceFolders::fromEnvironment());
}

} // namespace suite
