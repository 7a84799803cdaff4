#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pondra {

// One configured instrument: its name (which also picks the reply parser), its request command and its
// interface string.
struct CWaage {
    static constexpr const char* kClassName = "CWaage";
    static constexpr std::uint16_t kSchema = 1;
    static constexpr std::size_t kMaxName = 50;
    static constexpr std::size_t kMaxCommand = 32;

    std::string name;
    std::string command;
    std::string interface;

    bool operator==(const CWaage&) const = default;
};

using DeviceList = std::vector<CWaage>;

inline constexpr std::string_view kDeviceListFile = "Geraete.dat";

std::string WriteDeviceList(const DeviceList& devices);
// True when the bytes are a device list from end to end. Otherwise false, and `devices` holds the devices
// that were read whole before the damage.
bool ReadDeviceList(std::string_view bytes, DeviceList& devices);

// The device of that name (without regard to case), else the first one; -1 for an empty list.
int FindDevice(const DeviceList& devices, std::string_view name);

} // namespace pondra
