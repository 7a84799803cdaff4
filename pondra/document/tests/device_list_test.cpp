#include "pondra/device_list.h"
#include "suite/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace pondra;

TEST(DeviceList, TwoDevicesHoldTheClassNameOnceAndOneReference) {
    DeviceList devices{{"NV-ZE", "SI", "COM1: baud=9600 parity=N data=8 stop=1"},
                       {"QT-6000", "P{ESC}", "TCP/IP: 10.0.0.5:4001"}};
    std::string bytes = WriteDeviceList(devices);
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

TEST(DeviceList, BrokenFilesGiveAnEmptyList) {
    DeviceList devices{{"a", "b", "c"}};
    std::string bytes = WriteDeviceList(devices);
    DeviceList back{{"x", "y", "z"}};
    EXPECT_FALSE(ReadDeviceList(bytes.substr(0, bytes.size() - 1), back));
    EXPECT_TRUE(back.empty());
    std::string other = bytes;
    other.replace(other.find("CWaage"), 6, "CWaagX");
    EXPECT_FALSE(ReadDeviceList(other, back));
}

TEST(DeviceList, FindsByNameWithoutCaseAndFallsBackToTheFirst) {
    DeviceList devices{{"NV-ZE", "", ""}, {"QT-6000", "", ""}};
    EXPECT_EQ(FindDevice(devices, "qt-6000"), 1);
    EXPECT_EQ(FindDevice(devices, "unknown"), 0);
    EXPECT_EQ(FindDevice({}, "NV-ZE"), -1);
}

TEST(DeviceList, FileInTheGivenFolderIsReadAndWritten) {
    suite::testing::TempDir dir;
    std::string path = (dir / "Geraete.dat").string();
    EXPECT_TRUE(LoadDeviceListFile(path).empty()); // missing file: empty list, no fuss
    DeviceList devices{{"NV-ZE", "SI", "COM1: baud=9600"}};
    ASSERT_TRUE(SaveDeviceListFile(devices, path));
    EXPECT_EQ(LoadDeviceListFile(path), devices);
    ASSERT_TRUE(SaveDeviceListFile({}, path));
    EXPECT_EQ(dir.readFile("Geraete.dat"), std::string("\0\0", 2));
}
