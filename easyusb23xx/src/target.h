#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace easyusb23xx {

// The gauge simulator, reached over a stream socket.
struct SimTarget {
    std::string socketPath;
    bool operator==(const SimTarget&) const = default;
};

// A gauge on the USB bus. endpoints[channel] is the endpoint address that channel uses.
struct UsbTarget {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::array<std::uint8_t, 4> endpoints{};
    bool operator==(const UsbTarget&) const = default;
};

using Target = std::variant<SimTarget, UsbTarget>;

// Used when EASYUSB23XX is unset or names no ids: the CMake options EASYUSB23XX_VENDOR_ID and
// EASYUSB23XX_PRODUCT_ID, which the installed udev rule names too.
inline constexpr std::uint16_t defaultVendor = EASYUSB23XX_VENDOR_ID;
inline constexpr std::uint16_t defaultProduct = EASYUSB23XX_PRODUCT_ID;
// Used when EASYUSB23XX_EP is unset: channel 0 in 1, channel 1 out 1, channel 2 in 2, channel 3 out 2.
inline constexpr std::array<std::uint8_t, 4> defaultEndpoints{0x81, 0x01, 0x82, 0x02};

// Endpoint list such as "in1,out1,in2,out2", one entry per channel 0..3. Each channel keeps its direction
// (0 and 2 read, 1 and 3 write); endpoint numbers are 1..15.
std::optional<std::array<std::uint8_t, 4>> parseEndpoints(std::string_view text);

// The backend named by the values of EASYUSB23XX and EASYUSB23XX_EP (either may be null when unset).
// Returns nothing when a value is malformed: every call then fails as with no device.
std::optional<Target> parseTarget(const char* backend, const char* endpoints);

// Reads the two variables from the environment.
std::optional<Target> targetFromEnvironment();

} // namespace easyusb23xx
