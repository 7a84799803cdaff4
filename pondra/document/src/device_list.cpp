/*
 * Turns a list of balances into archive bytes and back, and finds one by name. WriteDeviceList
 * writes a count, then a class tag and the name, command and interface of each device.
 * ReadDeviceList expects exactly that order, so a field added to one must be added to the other at
 * the same place.
 */
#include "pondra/device_list.h"

#include "pondra/archive.h"

#include <algorithm>
#include <cctype>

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

// Returns false on a wrong class tag, a short or unreadable archive, or leftover bytes; devices
// read before the failure stay in the list.
bool ReadDeviceList(std::string_view bytes, DeviceList& devices) {
    devices.clear();
    ArchiveReader in(bytes);
    std::uint32_t count = in.ReadCount();
    for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
        if (!in.ReadClassTag(CWaage::kClassName, CWaage::kSchema))
            return false;
        CWaage device;
        device.name = in.ReadString();
        device.command = in.ReadString();
        device.interface = in.ReadString();
        if (in.Ok())
            devices.push_back(std::move(device));
    }
    // Bytes after the last device also mean the file is not what was written.
    return in.Ok() && in.AtEnd();
}

int FindDevice(const DeviceList& devices, std::string_view name) {
    if (devices.empty())
        return -1;
    auto same = [name](const CWaage& d) {
        // Names match when they have the same length and each byte is equal under std::tolower, so
        // "Scale" finds "SCALE".
        return std::equal(d.name.begin(), d.name.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    auto it = std::find_if(devices.begin(), devices.end(), same);
    return it == devices.end() ? 0 : static_cast<int>(it - devices.begin());
}

} // namespace pondra
