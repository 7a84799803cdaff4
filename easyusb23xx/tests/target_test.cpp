/*
 * Checks how parseTarget turns the EASYUSB23XX value and the optional endpoint list into a
 * UsbTarget, a SimTarget or nothing, and how parseEndpoints reads a four-entry list. Table-driven
 * cases compare each parse against the expected optional, so a value that cannot be used must give
 * std::nullopt rather than a guess.
 */
#include "suite/testing/temp_dir.h"
#include "target.h"

#include <gtest/gtest.h>

namespace easyusb23xx {
namespace {

TEST(Target, BackendVariable) {
    // A fixed runtime folder makes the default simulator path predictable:
    // /run/user/1000/gaugesim.sock.
    suite::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    const UsbTarget usbDefault{defaultVendor, defaultProduct, defaultEndpoints};
    struct Case {
        const char* value;
        std::optional<Target> expected;
    };
    // Unset, empty and "usb" all mean the default ids. Ids are one to four hex digits in either
    // case, so "12345" fails, as do a missing product, an extra field and "sim:" with an empty
    // path.
    const Case cases[] = {
        {nullptr, usbDefault},
        {"", usbDefault},
        {"usb", usbDefault},
        {"sim", SimTarget{"/run/user/1000/gaugesim.sock"}},
        {"sim:/tmp/x/g.sock", SimTarget{"/tmp/x/g.sock"}},
        {"usb:1A2b:03C4", UsbTarget{0x1A2B, 0x03C4, defaultEndpoints}},
        {"usb:1:2", UsbTarget{1, 2, defaultEndpoints}},
        {"sim:", std::nullopt},
        {"usb:1a2b", std::nullopt},
        {"usb:1a2b:", std::nullopt},
        {"usb:12345:0001", std::nullopt},
        {"usb:zz:0001", std::nullopt},
        {"usb:1a2b:3c4d:7", std::nullopt},
        {"serial", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(parseTarget(c.value, nullptr), c.expected);
    }
}

TEST(Target, SimulatorPathWithoutRuntimeFolderIsPerUser) {
    // An empty runtime folder counts as none, so the per-user path under /tmp is used.
    suite::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    const auto target = parseTarget("sim", nullptr);
    ASSERT_TRUE(target);
    EXPECT_EQ(std::get<SimTarget>(*target).socketPath,
              "/tmp/gaugesim-" + std::to_string(::getuid()) + ".sock");
}

TEST(Target, EndpointList) {
    using Endpoints = std::array<std::uint8_t, 4>;
    struct Case {
        const char* text;
        std::optional<Endpoints> expected;
    };
    // Entries go in channel order: in, out, in, out. inN becomes 0x80|N and outN becomes N, with N
    // from 1 to 15; e.g. in3 is 0x83 and out15 is 0x0F. Exactly four entries, none empty, and no
    // trailing comma.
    const Case cases[] = {
        {"in1,out1,in2,out2", Endpoints{0x81, 0x01, 0x82, 0x02}},
        {"in3,out4,in5,out15", Endpoints{0x83, 0x04, 0x85, 0x0F}},
        {"out1,in2,in0,out3", std::nullopt}, // channel 0 reads, so it needs an in endpoint
        {"in1,out1,in0,out2", std::nullopt}, // endpoint 0 is the control pipe
        {"in1,out1,in16,out2", std::nullopt},
        {"in1,out1,in2", std::nullopt},
        {"in1,out1,in2,out2,", std::nullopt},
        {"in1,out1,in2,out2,in3", std::nullopt},
        {"in1,,in2,out2", std::nullopt},
        {"in1,outx,in2,out2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseEndpoints(c.text), c.expected);
    }
    // The list applies to the USB backend, and a bad list makes the whole setting unusable.
    EXPECT_EQ(parseTarget("usb:1:2", "in3,out4,in5,out6"), Target(UsbTarget{1, 2, {0x83, 0x04, 0x85, 0x06}}));
    EXPECT_EQ(parseTarget("usb:1:2", "in1"), std::nullopt);
}

} // namespace
} // namespace easyusb23xx
