/*
 * Turns the values of EASYUSB23XX and EASYUSB23XX_EP into a Target. "sim" or "sim:<path>" selects
 * the simulator and ignores the endpoint list. Any other accepted value gives a USB target that
 * starts from the built-in ids and endpoints; the endpoint list replaces the endpoints, and
 * "usb:<vendor>:<product>" replaces the ids. Every parser accepts only the exact form and returns
 * nullopt otherwise. A set but malformed endpoint list makes every USB selection fail.
 */
#include "target.h"

#include "easyusb23xx_wire.h"

#include <charconv>
#include <cstdlib>

namespace easyusb23xx {
namespace {

// At most four hex digits, so the value fits 16 bits. from_chars must use up the whole text, so
// "12g" is rejected where it stops at 'g'.
std::optional<std::uint16_t> parseHexId(std::string_view text) {
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::uint8_t> parseEndpoint(std::string_view entry, bool in) {
    const std::string_view prefix = in ? "in" : "out";
    if (!entry.starts_with(prefix))
        return std::nullopt;
    entry.remove_prefix(prefix.size());
    unsigned number = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), number, 10);
    // Only 1..15 are accepted, so "in", "in0" and "in16" all fail.
    if (entry.empty() || error != std::errc{} || end != entry.data() + entry.size() || number < 1 ||
        number > 15)
        return std::nullopt;
    // In endpoints get bit 7: "in2" gives 0x82 and "out2" gives 0x02.
    return static_cast<std::uint8_t>(number | (in ? 0x80 : 0x00));
}

} // namespace

std::optional<std::array<std::uint8_t, 4>> parseEndpoints(std::string_view text) {
    std::array<std::uint8_t, 4> endpoints{};
    for (std::size_t channel = 0; channel < endpoints.size(); ++channel) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        // Directions alternate by position, so a list that starts with "out1" is rejected.
        const bool in = channel % 2 == 0; // acknowledgement and status frame come in
        const auto endpoint = parseEndpoint(entry, in);
        if (!endpoint)
            return std::nullopt;
        endpoints[channel] = *endpoint;
        const bool last = channel + 1 == endpoints.size();
        // Exactly four entries: "in1,out1,in2" fails at the third, which has no comma but is not
        // last. A fifth entry fails at the fourth, which is followed by a comma.
        if (last != (comma == std::string_view::npos))
            return std::nullopt;
        if (!last)
            text.remove_prefix(comma + 1);
    }
    return endpoints;
}

std::optional<Target> parseTarget(const char* backend, const char* endpoints) {
    // An unset variable counts as empty, which selects the default USB target.
    const std::string_view value = backend ? backend : "";
    if (value == "sim")
        return SimTarget{wire::defaultSocketPath()};
    if (value.starts_with("sim:")) {
        // "sim:" with nothing after it names no path and is rejected.
        if (value.size() == 4)
            return std::nullopt;
        return SimTarget{std::string(value.substr(4))};
    }

    UsbTarget usb{defaultVendor, defaultProduct, defaultEndpoints};
    // An empty EASYUSB23XX_EP counts as unset.
    if (endpoints && *endpoints) {
        const auto parsed = parseEndpoints(endpoints);
        if (!parsed)
            return std::nullopt;
        usb.endpoints = *parsed;
    }
    if (value.empty() || value == "usb")
        return usb;
    if (!value.starts_with("usb:"))
        return std::nullopt;
    const std::string_view ids = value.substr(4);
    // For example, "usb:04d8:f00a" gives vendor 0x04d8 and product 0xf00a.
    const std::size_t colon = ids.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto vendor = parseHexId(ids.substr(0, colon));
    // A second colon stays in the product text, and parseHexId rejects it there.
    const auto product = parseHexId(ids.substr(colon + 1));
    if (!vendor || !product)
        return std::nullopt;
    usb.vendor = *vendor;
    usb.product = *product;
    return usb;
}

std::optional<Target> targetFromEnvironment() {
    return parseTarget(std::getenv("EASYUSB23XX"), std::getenv("EASYUSB23XX_EP"));
}

} // namespace easyusb23xx
