#pragma once

#include "pondra/device_list.h"

#include <memory>
#include <vector>

#include <QObject>

namespace pondra {

// The program's device list while it runs: every form and document holds its device by reference, so an
// edit made in one form is seen by every other form at once. Read from "Geraete.dat" at start and
// written back at the end.
class CDeviceRegistry : public QObject {
    Q_OBJECT
public:
    using Device = std::shared_ptr<CWaage>;

    explicit CDeviceRegistry(QObject* parent = nullptr) : QObject(parent) {}

    void Assign(const DeviceList& devices);
    DeviceList Snapshot() const;

    const std::vector<Device>& Devices() const { return devices_; }
    int Size() const { return static_cast<int>(devices_.size()); }
    // By name without regard to case, else the first device; null for an empty list.
    Device Find(std::string_view name) const;
    int IndexOf(const Device& device) const;

    Device Add(CWaage device);
    void Remove(const Device& device);
    // Call after changing a device's fields in place, so other forms show the change.
    void NotifyChanged(const Device& device);

signals:
    void listChanged();
    void deviceChanged(const std::shared_ptr<pondra::CWaage>& device);

private:
    std::vector<Device> devices_;
};

} // namespace pondra
