#include "suite/serial_devices.h"

#include "suite/com_ports.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {
namespace fs = std::filesystem;

SerialDeviceFolders SerialDeviceFolders::fromEnvironment() {
    SerialDeviceFolders folders;
    if (const char* dev = std::getenv("COMPORTS_DEV"); dev && *dev)
        folders.dev = dev;
    if (const char* sys = std::getenv("COMPORTS_SYS"); sys && *sys)
        folders.sys = sys;
    folders.comPorts = comPortsDirectory();
    return folders;
}

namespace {

bool isCharacterDevice(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The number after `prefix` in a kernel name ("ttyUSB12" gives 12), or nullopt.
std::optional<int> indexAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.size() > prefix.size() + 6)
        return std::nullopt;
    int value = 0;
    for (char c : name.substr(prefix.size())) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A built-in line has a UART behind it when the kernel found one. sysfs says so without opening the line
// (opening it would move the modem lines of whatever is connected, and needs access rights); where sysfs
// does not tell, the line is asked itself.
bool hasUart(const SerialDeviceFolders& folders, const std::string& kernelName, const fs::path& node) {
    std::ifstream typeFile(folders.sys / "class" / "tty" / kernelName / "type");
    int type = 0;
    if (typeFile >> type)
        return type != PORT_UNKNOWN;
    const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool uart = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return uart;
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// The USB device a tty belongs to is a few folders above it in sysfs, the first with a "product" file.
std::string sysfsProduct(const SerialDeviceFolders& folders, const std::string& kernelName) {
    std::error_code ec;
    fs::path dir = fs::canonical(folders.sys / "class" / "tty" / kernelName / "device", ec);
    if (ec)
        return {};
    const fs::path root = fs::canonical(folders.sys, ec);
    for (int level = 0; level < 4 && !dir.empty() && dir != root && dir != dir.root_path(); ++level) {
        std::string product = firstLine(dir / "product");
        if (!product.empty()) {
            std::string maker = firstLine(dir / "manufacturer");
            if (maker.empty() || product.compare(0, maker.size(), maker) == 0)
                return product;
            maker += ' ';
            return maker + product;
        }
        dir = dir.parent_path();
    }
    return {};
}

} // namespace

std::string productFromById(const std::string& byIdName) {
    std::string name = byIdName;
    if (const auto dash = name.find('-'); dash < 8)
        name.erase(0, dash + 1); // the bus: "usb-", "pci-"
    if (const auto interface = name.rfind("-if"); interface != std::string::npos)
        name.erase(interface);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = std::min(name.find('_', start), name.size());
        if (end > start)
            words.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    // Vendor, model, serial number: the last word goes when there are enough words to hold all three
    // (a device without a serial number has only vendor and model).
    if (words.size() > 2)
        words.pop_back();
    std::string product;
    for (const auto& word : words)
        product += (product.empty() ? "" : " ") + word;
    return product;
}

std::vector<SerialDevice> findSerialDevices(const SerialDeviceFolders& folders) {
    std::vector<SerialDevice> found;
    auto add = [&found](const fs::path& path, const std::string& kernelName, int builtinIndex) {
        std::error_code ec;
        const fs::path node = fs::canonical(path, ec);
        if (ec || !isCharacterDevice(node))
            return;
        for (const auto& known : found)
            if (known.node == node)
                return;
        found.push_back({path, node, kernelName, builtinIndex});
    };

    std::error_code ec;
    std::vector<fs::path> byId;
    for (const auto& entry : fs::directory_iterator(folders.dev / "serial" / "by-id", ec))
        byId.push_back(entry.path());
    std::sort(byId.begin(), byId.end());
    for (const auto& path : byId) {
        std::error_code linkError;
        // by-id entries lead to the kernel's node ("../../ttyUSB0"), whose name the device goes by.
        const fs::path target = fs::read_symlink(path, linkError);
        add(path, linkError ? path.filename().string() : target.filename().string(), -1);
    }

    struct Named {
        int index;
        std::string name;
    };
    for (const std::string prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        std::vector<Named> names;
        for (const auto& entry : fs::directory_iterator(folders.dev, ec)) {
            const std::string name = entry.path().filename().string();
            if (auto index = indexAfter(name, prefix))
                names.push_back({*index, name});
        }
        std::sort(names.begin(), names.end(),
                  [](const Named& a, const Named& b) { return a.index < b.index; });
        for (const auto& [index, name] : names) {
            const fs::path path = folders.dev / name;
            if (prefix != "ttyS") {
                add(path, name, -1);
                continue;
            }
            std::error_code nodeError;
            const fs::path node = fs::canonical(path, nodeError);
            if (!nodeError && hasUart(folders, name, node))
                add(path, name, index);
        }
    }
    return found;
}

std::string readableDeviceName(const SerialDeviceFolders& folders, const SerialDevice& device) {
    if (std::string product = sysfsProduct(folders, device.kernelName); !product.empty())
        return product;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folders.dev / "serial" / "by-id", ec)) {
        std::error_code entryError;
        if (fs::canonical(entry.path(), entryError) == device.node && !entryError)
            return productFromById(entry.path().filename().string());
    }
    return {};
}

} // namespace suite
