#pragma once

#include "link.h"
#include "target.h"

#include <array>
#include <memory>

struct libusb_context;
struct libusb_device_handle;

namespace easyusb23xx {

// A real gauge through libusb-1.0: the first interface of the active configuration is claimed and each
// channel is one of its bulk or interrupt endpoints.
class UsbLink final : public Link {
public:
    // Nothing when no gauge with the target's ids is present or it cannot be claimed; `error` then gets
    // the reason as an errno value (ENODEV: none there, EACCES: there but this user may not open it,
    // EBUSY: another program holds it, EIO otherwise).
    static std::unique_ptr<UsbLink> open(const UsbTarget& target, int* error = nullptr);
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    int write(int channel, const std::uint8_t* bytes, int count, Clock::time_point deadline) override;
    int read(int channel, std::uint8_t* buffer, int max, Clock::time_point deadline) override;
    bool broken() const override { return broken_; }

private:
    struct Endpoint {
        std::uint8_t address = 0;
        bool interrupt = false;
        int maxPacket = 64;
        bool present = false;
    };

    UsbLink() = default;
    int transfer(const Endpoint& endpoint, std::uint8_t* data, int length, int& transferred,
                 Clock::time_point deadline);
    void noteError(int error);

    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    int interface_ = -1;
    std::array<Endpoint, 4> endpoints_{};
    bool broken_ = false;
};

} // namespace easyusb23xx
