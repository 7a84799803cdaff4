#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pondra {

// The list entries of the serial settings controls, index 0 first.
inline constexpr std::array<std::string_view, 8> kBaudRates{"110",  "300",  "600",  "1200",
                                                            "2400", "4800", "9600", "19200"};
inline constexpr std::array<std::string_view, 5> kParities{"N", "O", "E", "M", "S"};
inline constexpr std::array<std::string_view, 5> kDataBits{"4", "5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 3> kStopBits{"1", "1.5", "2"};

inline constexpr int kDefaultBaudIndex = 6;   // 9600
inline constexpr int kDefaultParityIndex = 0; // N
inline constexpr int kDefaultDataIndex = 4;   // 8 bits
inline constexpr int kDefaultStopIndex = 0;   // 1 stop bit

inline constexpr std::string_view kDefaultSerialString = "COM1: baud=9600 parity=N data=8 stop=1";

// What the interface controls hold. Interface index 0 is TCP/IP, 1 to 4 are COM1 to COM4, -1 none.
// A list index of -1 means the list has no selection.
struct InterfaceSelection {
    int interfaceIndex = 0;
    int baudIndex = kDefaultBaudIndex;
    int parityIndex = kDefaultParityIndex;
    int dataIndex = kDefaultDataIndex;
    int stopIndex = kDefaultStopIndex;
    int handshakeIndex = 0;
    std::array<int, 4> address{192, 168, 1, 1};
    std::string port = "8000";
    // True when the serial lists are enabled (serial layout), false for the TCP/IP layout.
    bool serialLayout = false;

    bool operator==(const InterfaceSelection&) const = default;
};

// The interface string for a selection: empty for index < 0, "TCP/IP: a.b.c.d:port" for 0, and
// "COMn: " followed by " baud=.. parity=.. data=.. stop=.." for 1 to 4.
std::string BuildInterfaceString(const InterfaceSelection& selection);

// Reads a string into the controls' state, starting from `current` (a value the string does not name
// leaves that list as it was).
InterfaceSelection ParseInterfaceString(std::string_view text, InterfaceSelection current = {});

// The variant used before the transfer dialog's pages exist: only the stored indices change, a TCP/IP
// string sets just the interface index, and an unknown COM prefix keeps the interface index.
void ParseInterfaceIndices(std::string_view text, InterfaceSelection& indices);

// "TCP/IP: a.b.c.d:port" read for connecting; false when the text does not read that way.
struct TcpAddress {
    std::array<int, 4> address{};
    int port = 0;
};
bool ReadTcpAddress(std::string_view text, TcpAddress& out);

// Connection kind of a series or text log: 0 none, 1 TCP/IP, 2 serial.
int ConnectionKindFor(std::string_view interfaceString);

} // namespace pondra
