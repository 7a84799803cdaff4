/*
 * Checks the two binary formats the monitor exchanges with its helper. A record header encodes
 * into kHeaderSize bytes with each field at a fixed little-endian offset and decodes back to an
 * equal header; a start request packs a COM number and a device path, as UTF-16, into exactly
 * kStartInputSize bytes and decodes back.
 */
#include "quorvex/monitor/protocol.h"
#include "quorvex/monitor/record.h"

#include <gtest/gtest.h>

using namespace monitor;

// Offsets traced from the expected bytes: 12 reserved bytes, dataOffset at 12, dataLength at 16,
// kind at 20 over four bytes, time at 24 with -5 as FB FF FF FF, timeHigh at 28, 32 bytes in all.
TEST(RecordHeader, FieldsSitAtTheirOffsetsLittleEndian) {
    RecordHeader header;
    header.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    header.dataOffset = 0x11223344;
    header.dataLength = 0x100;
    header.kind = 6;
    header.time = -5;
    header.timeHigh = 1;
    std::uint8_t bytes[kHeaderSize];
    encodeHeader(header, bytes);
    const std::uint8_t expected[kHeaderSize] = {1,  2,    3,    4,    5,    6,    7,    8,    9,    10, 11,
                                                12, 0x44, 0x33, 0x22, 0x11, 0x00, 0x01, 0x00, 0x00, 6,  0,
                                                0,  0,    0xFB, 0xFF, 0xFF, 0xFF, 1,    0,    0,    0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + kHeaderSize),
              std::vector<std::uint8_t>(expected, expected + kHeaderSize));
    EXPECT_EQ(decodeHeader(bytes), header);
}

// The paths cover ASCII, non-ASCII letters and a character outside the Basic Multilingual Plane,
// which takes two UTF-16 units; a 300-character path comes back cut to 255.
TEST(StartRequest, CarriesTheDeviceAsUtf16AndSurvivesTheTripBack) {
    for (const std::string& device : std::vector<std::string>{
             "/dev/ttyUSB0", "/dev/serial/by-id/usb-Prüfgerät_€-if00", "/dev/𝄞", std::string(300, 'x')}) {
        const auto input = encodeStart({17, device});
        ASSERT_EQ(input.size(), kStartInputSize);
        EXPECT_EQ(get32(input.data()), 17u);
        const auto back = decodeStart(input);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->comNumber, 17u);
        EXPECT_EQ(back->device, device.size() == 300 ? std::string(255, 'x') : device);
    }
    // After the 4-byte number each character takes two bytes, low byte first, so index 6 holds the
    // 'd' of /dev/A.
    EXPECT_EQ(encodeStart({1, "/dev/A"})[4 + 2 * 1], 'd');
    // An input one byte short of kStartInputSize does not decode.
    EXPECT_FALSE(decodeStart(std::vector<std::uint8_t>(kStartInputSize - 1)));
}
