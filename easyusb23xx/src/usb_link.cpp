#include "usb_link.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <libusb.h>

namespace easyusb23xx {
namespace {

// libusb takes 0 as "wait for ever"; a call must never do that.
unsigned int libusbTimeout(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<unsigned int>(std::clamp<long long>(left, 1, 24 * 3600 * 1000));
}

int libusbErrno(int error) {
    switch (error) {
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return ENODEV;
    default:
        return EIO;
    }
}

} // namespace

std::unique_ptr<UsbLink> UsbLink::open(const UsbTarget& target, int* error) {
    int ignored = 0;
    int& reason = error ? *error : ignored;
    reason = EIO;
    std::unique_ptr<UsbLink> link(new UsbLink);
    if (libusb_init(&link->context_) != LIBUSB_SUCCESS) {
        link->context_ = nullptr;
        return nullptr;
    }
    // Opened by hand rather than by ids, so a gauge that is there but not ours to open is told apart
    // from one that is not there.
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(link->context_, &devices);
    reason = ENODEV;
    for (ssize_t i = 0; i < count && !link->handle_; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != LIBUSB_SUCCESS ||
            descriptor.idVendor != target.vendor || descriptor.idProduct != target.product)
            continue;
        const int opened = libusb_open(devices[i], &link->handle_);
        if (opened != LIBUSB_SUCCESS) {
            link->handle_ = nullptr;
            reason = libusbErrno(opened);
        }
    }
    if (count >= 0)
        libusb_free_device_list(devices, 1);
    if (!link->handle_)
        return nullptr;
    reason = EIO;

    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(link->handle_), &config) != LIBUSB_SUCCESS)
        return nullptr;
    if (config->bNumInterfaces == 0 || config->interface[0].num_altsetting == 0) {
        libusb_free_config_descriptor(config);
        return nullptr;
    }
    const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
    const int interfaceNumber = setting.bInterfaceNumber;
    for (std::size_t channel = 0; channel < link->endpoints_.size(); ++channel) {
        Endpoint& endpoint = link->endpoints_[channel];
        endpoint.address = target.endpoints[channel];
        for (int i = 0; i < setting.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& descriptor = setting.endpoint[i];
            if (descriptor.bEndpointAddress != endpoint.address)
                continue;
            const int type = descriptor.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            endpoint.present = type == LIBUSB_TRANSFER_TYPE_BULK || type == LIBUSB_TRANSFER_TYPE_INTERRUPT;
            endpoint.interrupt = type == LIBUSB_TRANSFER_TYPE_INTERRUPT;
            endpoint.maxPacket = std::max<int>(descriptor.wMaxPacketSize & 0x7FF, 1);
        }
    }
    libusb_free_config_descriptor(config);

    // A kernel driver bound to the interface (e.g. HID) is detached while we hold it.
    libusb_set_auto_detach_kernel_driver(link->handle_, 1);
    if (const int claimed = libusb_claim_interface(link->handle_, interfaceNumber);
        claimed != LIBUSB_SUCCESS) {
        reason = libusbErrno(claimed);
        return nullptr;
    }
    link->interface_ = interfaceNumber;
    reason = 0;
    return link;
}

UsbLink::~UsbLink() {
    if (handle_) {
        if (interface_ >= 0)
            libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
    }
    if (context_)
        libusb_exit(context_);
}

void UsbLink::noteError(int error) {
    // A stalled endpoint is cleared and kept; a gone or failing device is opened afresh next time.
    switch (error) {
    case LIBUSB_ERROR_TIMEOUT:
    case LIBUSB_ERROR_INTERRUPTED:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_PIPE:
        break;
    default:
        broken_ = true;
    }
}

int UsbLink::transfer(const Endpoint& endpoint, std::uint8_t* data, int length, int& transferred,
                      Clock::time_point deadline) {
    transferred = 0;
    const unsigned int timeout = libusbTimeout(deadline);
    const int result =
        endpoint.interrupt
            ? libusb_interrupt_transfer(handle_, endpoint.address, data, length, &transferred, timeout)
            : libusb_bulk_transfer(handle_, endpoint.address, data, length, &transferred, timeout);
    if (result == LIBUSB_ERROR_PIPE)
        libusb_clear_halt(handle_, endpoint.address);
    if (result != LIBUSB_SUCCESS)
        noteError(result);
    return result;
}

int UsbLink::write(int channel, const std::uint8_t* bytes, int count, Clock::time_point deadline) {
    const Endpoint& endpoint = endpoints_[static_cast<std::size_t>(channel)];
    if (broken_ || !endpoint.present || (endpoint.address & LIBUSB_ENDPOINT_IN) != 0 || count <= 0)
        return 0;
    std::vector<std::uint8_t> copy(bytes, bytes + count); // libusb takes a non-const buffer
    int transferred = 0;
    transfer(endpoint, copy.data(), count, transferred, deadline);
    // A write cut short by the time-out still reports what went out.
    return transferred;
}

int UsbLink::read(int channel, std::uint8_t* buffer, int max, Clock::time_point deadline) {
    const Endpoint& endpoint = endpoints_[static_cast<std::size_t>(channel)];
    if (broken_ || !endpoint.present || (endpoint.address & LIBUSB_ENDPOINT_IN) == 0 || max <= 0)
        return -1;
    // Read whole packets so that a device sending more than `max` does not overflow the transfer; the
    // caller gets the first `max` bytes.
    const int packets = (max + endpoint.maxPacket - 1) / endpoint.maxPacket;
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(packets * endpoint.maxPacket));
    int transferred = 0;
    const int result =
        transfer(endpoint, packet.data(), static_cast<int>(packet.size()), transferred, deadline);
    if (transferred <= 0 && result != LIBUSB_SUCCESS)
        return -1;
    const int taken = std::min(transferred, max);
    std::copy_n(packet.begin(), taken, buffer);
    return taken;
}

} // namespace easyusb23xx
