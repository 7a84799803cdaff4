/*
 * Holds the balances as shared pointers, so a document can keep a Device while the list changes.
 * Every change to the list emits listChanged, and NotifyChanged announces a change to one device.
 */
#include "pondra/device_registry.h"

#include <algorithm>

namespace pondra {

void CDeviceRegistry::Assign(const DeviceList& devices) {
    devices_.clear();
    for (const auto& d : devices)
        devices_.push_back(std::make_shared<CWaage>(d));
    emit listChanged();
}

DeviceList CDeviceRegistry::Snapshot() const {
    DeviceList list;
    for (const auto& d : devices_)
        list.push_back(*d);
    return list;
}

CDeviceRegistry::Device CDeviceRegistry::Find(std::string_view name) const {
    // Snapshot keeps the order of devices_, so the index FindDevice gives maps straight back to
    // the shared pointer.
    int index = FindDevice(Snapshot(), name);
    return index < 0 ? nullptr : devices_[static_cast<std::size_t>(index)];
}

int CDeviceRegistry::IndexOf(const Device& device) const {
    // Compares pointers, not contents, so a copy of a device is not found.
    auto it = std::find(devices_.begin(), devices_.end(), device);
    return it == devices_.end() ? -1 : static_cast<int>(it - devices_.begin());
}

CDeviceRegistry::Device CDeviceRegistry::Add(CWaage device) {
    auto added = std::make_shared<CWaage>(std::move(device));
    devices_.push_back(added);
    emit listChanged();
    return added;
}

void CDeviceRegistry::Remove(const Device& device) {
    std::erase(devices_, device);
    emit listChanged();
}

void CDeviceRegistry::NotifyChanged(const Device& device) {
    emit deviceChanged(device);
}

} // namespace pondra
