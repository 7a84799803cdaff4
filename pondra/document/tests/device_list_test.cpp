/*
 * Tests the device list's archive layout, its round trip, how much survives a read of damaged
 * bytes, and lookup by name.
 */
#include "pondra/device_list.h"

#include <gtest/gtest.h>

using namespace pondra;

TEST(DeviceList, TwoDevicesHoldTheClassNameOnceAndOneReference) {
    DeviceList devices{{"NV-ZE", "SI", "COM1: baud=9600 parity=N data=8 stop=1"},
                       {"QT-6000", "P{ESC}", "TCP/IP: 10.0.0.5:4001"}};
    std::string bytes = WriteDeviceList(devices);
    // The class name must appear only once. The second device is then written after the two-byte
    // reference "\x01\x80" instead of the name.
    std::string expectedStart =
        std::string("\x02\x00\xFF\xFF\x01\x00\x06\x00", 8) + "CWaage" + "\x05NV-ZE\x02SI";
    EXPECT_EQ(bytes.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(bytes.find("CWaage", 10), std::string::npos);
    auto reference = bytes.find("\x01\x80");
    ASSERT_NE(reference, std::string::npos);
    EXPECT_EQ(bytes.substr(reference + 2, 8), "\x07QT-6000");

    DeviceList back;
    ASSERT_TRUE(ReadDeviceList(bytes, back));
    EXPECT_EQ(back, devices);
}

TEST(DeviceList, EmptyListIsTheCountAlone) {
    EXPECT_EQ(WriteDeviceList({}), std::string("\0\0", 2));
}

TEST(DeviceList, DamagedBytesKeepTheDevicesReadWholeBeforeTheDamage) {
    const DeviceList three{{"NV-ZE", "SI", "COM1: baud=9600"},
                           {"QT-6000", "P", "TCP/IP: 10.0.0.5:4001"},
                           {"RV-2", "S", "COM2: baud=4800"}};
    const std::string bytes = WriteDeviceList(three);
    const auto third = bytes.find("\x04RV-2") - 2; // the class reference in front of the third device
    std::string wrongClass = bytes;
    wrongClass[third] = '\x07';
    std::string moreCounted = bytes;
    moreCounted[0] = '\x05';
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t kept;
    };
    // kept is how many leading devices must survive. Extra counted devices or trailing bytes still
    // keep all three, but the read reports failure.
    const Case cases[] = {
        {"cut inside the third device", bytes.substr(0, bytes.size() - 3), 2},
        {"cut after the count", bytes.substr(0, 2), 0},
        {"third device of an unknown class", wrongClass, 2},
        {"count larger than the devices", moreCounted, 3},
        {"bytes after the last device", bytes + "x", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is filled with a dummy first, to show that the reader replaces its contents
        // rather than appending.
        DeviceList back{{"x", "y", "z"}};
        EXPECT_FALSE(ReadDeviceList(c.bytes, back));
        EXPECT_EQ(back, DeviceList(three.begin(), three.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    }
}

TEST(DeviceList, FindsByNameWithoutCaseAndFallsBackToTheFirst) {
    DeviceList devices{{"NV-ZE", "", ""}, {"QT-6000", "", ""}};
    EXPECT_EQ(FindDevice(devices, "qt-6000"), 1);
    // An unknown name falls back to index 0, and an empty list gives -1.
    EXPECT_EQ(FindDevice(devices, "unknown"), 0);
    EXPECT_EQ(FindDevice({}, "NV-ZE"), -1);
}
