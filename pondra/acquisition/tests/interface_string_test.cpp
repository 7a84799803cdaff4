/*
 * Checks how interface strings map to the settings page's list indices and back: interface, baud,
 * parity, data bits, stop bits and handshake for serial strings, address and port for TCP/IP
 * strings. Also covers defaults for absent or unreadable items, the index-only variant, the
 * connection kind and the range checks of ReadTcpAddress.
 */
#include "pondra/interface_string.h"

#include <gtest/gtest.h>

using namespace pondra;

namespace {

// The expected index in each list for `text`.
struct SerialCase {
    const char* text;
    int interfaceIndex, baud, parity, data, stop;
};

class SerialStringReading : public ::testing::TestWithParam<SerialCase> {};

} // namespace

TEST_P(SerialStringReading, SetsTheListsLikeTheSettingsPage) {
    const SerialCase& c = GetParam();
    InterfaceSelection s = ParseInterfaceString(c.text);
    EXPECT_TRUE(s.serialLayout);
    EXPECT_EQ(s.interfaceIndex, c.interfaceIndex);
    EXPECT_EQ(s.baudIndex, c.baud);
    EXPECT_EQ(s.parityIndex, c.parity);
    EXPECT_EQ(s.dataIndex, c.data);
    EXPECT_EQ(s.stopIndex, c.stop);
    EXPECT_EQ(s.handshakeIndex, 0);
    // A serial string leaves the TCP/IP port at its default "8000".
    EXPECT_EQ(s.port, "8000");
}

// Worked case: "COM3: baud=19200 parity=E data=7 stop=1.5" gives interface 3, baud 7, parity 2,
// data 3 and stop 1. Data bits 4 to 8 become indices 0 to 4; stop 1, 1.5 and 2 become 0, 1 and 2;
// parity N, O, E, M, S become 0 to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialStringReading,
    ::testing::Values(SerialCase{"COM1: baud=9600 parity=N data=8 stop=1", 1, 6, 0, 4, 0},
                      SerialCase{"COM1:  baud=9600 parity=N data=8 stop=1", 1, 6, 0, 4, 0}, // built form
                      SerialCase{"COM3: baud=19200 parity=E data=7 stop=1.5", 3, 7, 2, 3, 1},
                      SerialCase{"COM2: baud=1200 parity=S data=5 stop=2", 2, 3, 4, 1, 2},
                      SerialCase{"COM4: baud=110 parity=M", 4, 0, 3, 4, 0}, // absent data and stop: defaults
                      SerialCase{"COM9: baud=300", 0, 1, 0, 4, 0}));        // unknown port: index 0

// 57600 has no place in the baud list, so the index given in `before` stays 2.
TEST(InterfaceString, UnknownValueLeavesTheListAsItWas) {
    InterfaceSelection before;
    before.baudIndex = 2;
    InterfaceSelection s = ParseInterfaceString("COM1: baud=57600 parity=N", before);
    EXPECT_EQ(s.baudIndex, 2);
}

TEST(InterfaceString, TcpFormsFillAddressAndPort) {
    InterfaceSelection s = ParseInterfaceString("TCP/IP: 10.0.0.5:4001");
    EXPECT_FALSE(s.serialLayout);
    EXPECT_EQ(s.interfaceIndex, 0);
    EXPECT_EQ(s.address, (std::array<int, 4>{10, 0, 0, 5}));
    EXPECT_EQ(s.port, "4001");

    // With no readable address, the address, port and baud index take their defaults.
    for (const char* unreadable : {"TCP/IP: somewhere", "", "TCP/IP"}) {
        InterfaceSelection d = ParseInterfaceString(unreadable);
        EXPECT_EQ(d.address, (std::array<int, 4>{192, 168, 1, 1})) << unreadable;
        EXPECT_EQ(d.port, "8000") << unreadable;
        EXPECT_EQ(d.baudIndex, kDefaultBaudIndex);
    }
}

TEST(InterfaceString, BuildsBothFormsAndReadsThemBack) {
    InterfaceSelection serial;
    serial.interfaceIndex = 2;
    serial.stopIndex = 1;
    // The built serial form has two blanks after the colon, and stop index 1 is written as "1.5".
    EXPECT_EQ(BuildInterfaceString(serial), "COM2:  baud=9600 parity=N data=8 stop=1.5");
    EXPECT_EQ(ParseInterfaceString(BuildInterfaceString(serial)).stopIndex, 1);

    serial.parityIndex = -1; // a list without selection is left out
    EXPECT_EQ(BuildInterfaceString(serial), "COM2:  baud=9600 data=8 stop=1.5");

    InterfaceSelection tcp;
    tcp.interfaceIndex = 0;
    // 261 is written as 5, its low byte.
    tcp.address = {10, 0, 0, 261}; // each part written as its low byte
    tcp.port = "04001";            // exactly as typed
    EXPECT_EQ(BuildInterfaceString(tcp), "TCP/IP: 10.0.0.5:04001");

    InterfaceSelection none;
    none.interfaceIndex = -1;
    // An interface index of -1 builds an empty string.
    EXPECT_EQ(BuildInterfaceString(none), "");
}

TEST(InterfaceString, IndexOnlyVariantKeepsWhatTheStringDoesNotName) {
    InterfaceSelection indices;
    indices.interfaceIndex = 3;
    indices.baudIndex = 1;
    indices.address = {1, 2, 3, 4};
    // A TCP/IP string sets only the interface index to 0; the other indices and the address are
    // kept.
    ParseInterfaceIndices("TCP/IP: 10.0.0.5:4001", indices);
    EXPECT_EQ(indices.interfaceIndex, 0);
    EXPECT_EQ(indices.baudIndex, 1); // a TCP/IP string sets only the interface index
    EXPECT_EQ(indices.address, (std::array<int, 4>{1, 2, 3, 4}));

    indices.interfaceIndex = 3;
    ParseInterfaceIndices("COM7: parity=O", indices);
    // Unlike ParseInterfaceString, which gives 0 for the unknown COM9, the index-only variant
    // keeps the old index.
    EXPECT_EQ(indices.interfaceIndex, 3); // unknown COM prefix keeps it
    EXPECT_EQ(indices.parityIndex, 1);
    EXPECT_EQ(indices.baudIndex, kDefaultBaudIndex); // absent items give the defaults
}

TEST(InterfaceString, ConnectionKindFollowsTheInterfaceList) {
    // TCP/IP strings give kind 1 and serial strings give kind 2.
    EXPECT_EQ(ConnectionKindFor("TCP/IP: 10.0.0.5:4001"), 1);
    EXPECT_EQ(ConnectionKindFor("COM2: baud=9600"), 2);
    TcpAddress address;
    EXPECT_TRUE(ReadTcpAddress("TCP/IP: 127.0.0.1:4001", address));
    EXPECT_EQ(address.port, 4001);
    EXPECT_FALSE(ReadTcpAddress("COM1: baud=9600", address));
    // Parts and ports out of range are no address (found by the interface string fuzz target).
    for (const char* text : {"TCP/IP: 192.968.1.20:8000", "TCP/IP: 10.0.0.-1:4001", "TCP/IP: 10.0.0.5:70000"})
        EXPECT_FALSE(ReadTcpAddress(text, address)) << text;
}
