#include "pondra/device_list.h"

#include "pondra/archive.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace pondra {

std::string WriteDeviceList(const DeviceList& devices) {
    ArchiveWriter out;
    out.WriteCount(static_cast<std::uint32_t>(devices.size()));
    for (const auto& device : devices) {
        out.WriteClassTag(CWaage::kClassName, CWaage::kSchema);
        out.WriteString(device.name);
        out.WriteString(device.command);
        out.WriteString(device.interface);
    }
    return out.Bytes();
}

bool ReadDeviceList(std::string_view bytes, DeviceList& devices) {
    devices.clear();
    ArchiveReader in(bytes);
    std::uint32_t count = in.ReadCount();
    DeviceList loaded;
    for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
        if (!in.ReadClassTag(CWaage::kClassName, CWaage::kSchema))
            break;
        CWaage device;
        device.name = in.ReadString();
        device.command = in.ReadString();
        device.interface = in.ReadString();
        if (in.Ok())
            loaded.push_back(std::move(device));
    }
    if (!in.Ok())
        return false;
    devices = std::move(loaded);
    return true;
}

int FindDevice(const DeviceList& devices, std::string_view name) {
    if (devices.empty())
        return -1;
    auto same = [name](const CWaage& d) {
        return std::equal(d.name.begin(), d.name.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    auto it = std::find_if(devices.begin(), devices.end(), same);
    return it == devices.end() ? 0 : static_cast<int>(it - devices.begin());
}

DeviceList LoadDeviceListFile(const std::string& path) {
    DeviceList devices;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return devices;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ReadDeviceList(bytes, devices);
    return devices;
}

bool SaveDeviceListFile(const DeviceList& devices, const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    std::string bytes = WriteDeviceList(devices);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace pondra
