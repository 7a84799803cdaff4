// Geraete.dat, the device list, is read at every start. Any bytes must read or be refused without a
// crash, and a list that was read must write and read back to the same devices.
#include "pondra/device_list.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pondra::DeviceList devices;
    if (!pondra::ReadDeviceList(std::string_view(reinterpret_cast<const char*>(data), size), devices))
        return 0;
    for (const pondra::CWaage& device : devices)
        (void)pondra::FindDevice(devices, device.name);
    pondra::DeviceList again;
    if (!pondra::ReadDeviceList(pondra::WriteDeviceList(devices), again) || again != devices)
        std::abort();
    return 0;
}
