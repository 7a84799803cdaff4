#include "suite/com_ports.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

namespace suite {
namespace fs = std::filesystem;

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

fs::path comPortsDirectory() {
    if (const char* dir = std::getenv("COMPORTS_DIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return fs::path(config) / "comports";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".config" / "comports";
}

namespace {

bool isCharacterDevice(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A built-in serial line the kernel probed but found no UART behind reports type 0.
bool builtinUartPresent(int index) {
    std::ifstream type("/sys/class/tty/ttyS" + std::to_string(index) + "/type");
    int value = 0;
    if (!(type >> value))
        return true; // no sysfs information: trust the device node
    return value != 0;
}

std::string byIdName(const fs::path& device) {
    std::error_code ec;
    const fs::path target = fs::canonical(device, ec);
    if (ec)
        return {};
    for (const auto& entry : fs::directory_iterator("/dev/serial/by-id", ec)) {
        std::error_code ec2;
        if (fs::canonical(entry.path(), ec2) == target && !ec2)
            return entry.path().filename().string();
    }
    return {};
}

} // namespace

ResolvedComPort resolveComPort(int number) {
    const std::string name = "COM" + std::to_string(number);
    if (number < kMinComPort || number > kMaxComPort)
        return {{}, "There is no port " + name + ": port numbers run from 1 to 255."};
    const fs::path link = comPortsDirectory() / name;
    std::error_code ec;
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
    const fs::path builtin = "/dev/ttyS" + std::to_string(number - 1);
    if (!isCharacterDevice(builtin))
        return {{},
                name + " does not exist: no link in " + comPortsDirectory().string() + " and no " +
                    builtin.string() + "."};
    return {builtin.string(), {}};
}

ResolvedComPort resolveComPort(std::string_view name) {
    auto number = parseComPortName(name);
    if (!number)
        return {{}, "\"" + std::string(name) + "\" is not a port name such as COM1."};
    return resolveComPort(*number);
}

std::vector<ComPortInfo> listComPorts() {
    std::vector<ComPortInfo> ports;
    const fs::path dir = comPortsDirectory();
    for (int n = kMinComPort; n <= kMaxComPort; ++n) {
        const std::string name = "COM" + std::to_string(n);
        std::error_code ec;
        const bool linked = fs::is_symlink(fs::symlink_status(dir / name, ec));
        if (!linked && !builtinUartPresent(n - 1))
            continue;
        ResolvedComPort port = resolveComPort(n);
        if (!port.ok())
            continue;
        ComPortInfo info;
        info.number = n;
        info.name = name;
        std::error_code ec2;
        fs::path real = fs::canonical(port.device, ec2);
        info.device = ec2 ? port.device : real.string();
        info.description = byIdName(info.device);
        if (info.description.empty())
            info.description = info.device;
        ports.push_back(std::move(info));
    }
    return ports;
}

} // namespace suite
