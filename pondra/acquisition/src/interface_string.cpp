#include "pondra/interface_string.h"

#include <cstdio>
#include <cstring>

namespace pondra {

namespace {

template <std::size_t N>
void appendItem(std::string& out, std::string_view key, const std::array<std::string_view, N>& values,
                int index) {
    if (index < 0 || index >= static_cast<int>(N))
        return; // a list without selection contributes nothing
    out += ' ';
    out += key;
    out += values[static_cast<std::size_t>(index)];
}

// The list position of the first candidate equal to the text at the key, cut to the candidate's length.
// The candidates are tried in list order, so "stop=1.5" must come before "stop=1".
template <std::size_t N>
int matchItem(std::string_view text, std::string_view key, const std::array<std::string_view, N>& values,
              int absentDefault, int current) {
    auto at = text.find(key);
    if (at == std::string_view::npos)
        return absentDefault;
    std::string_view rest = text.substr(at);
    // Stop bits list "1, 1.5, 2": the longer candidate is tried first so "stop=1.5" is not read as 1.
    std::array<std::size_t, N> order{};
    for (std::size_t i = 0; i < N; ++i)
        order[i] = i;
    if constexpr (N == 3) {
        if (values[0] == "1" && values[1] == "1.5")
            order = {1, 0, 2};
    }
    for (std::size_t i : order) {
        std::string candidate = std::string(key) + std::string(values[i]);
        if (rest.substr(0, candidate.size()) == candidate)
            return static_cast<int>(i);
    }
    return current;
}

void setTcpDefaults(InterfaceSelection& s) {
    s.address = {192, 168, 1, 1};
    s.port = "8000";
}

} // namespace

std::string BuildInterfaceString(const InterfaceSelection& s) {
    if (s.interfaceIndex < 0)
        return {};
    char buffer[96];
    if (s.interfaceIndex == 0) {
        std::snprintf(buffer, sizeof buffer, "TCP/IP: %d.%d.%d.%d:", s.address[0] & 0xFF, s.address[1] & 0xFF,
                      s.address[2] & 0xFF, s.address[3] & 0xFF);
        return buffer + s.port;
    }
    std::snprintf(buffer, sizeof buffer, "COM%d: ", s.interfaceIndex);
    std::string out = buffer;
    appendItem(out, "baud=", kBaudRates, s.baudIndex);
    appendItem(out, "parity=", kParities, s.parityIndex);
    appendItem(out, "data=", kDataBits, s.dataIndex);
    appendItem(out, "stop=", kStopBits, s.stopIndex);
    return out;
}

InterfaceSelection ParseInterfaceString(std::string_view text, InterfaceSelection s) {
    s.handshakeIndex = 0;
    if (text.empty() || text.starts_with("TCP/IP")) {
        s.serialLayout = false;
        s.interfaceIndex = 0;
        s.baudIndex = kDefaultBaudIndex;
        s.parityIndex = kDefaultParityIndex;
        s.dataIndex = kDefaultDataIndex;
        s.stopIndex = kDefaultStopIndex;
        setTcpDefaults(s);
        if (text.size() > 7) {
            std::string rest(text.substr(7));
            int a = 0, b = 0, c = 0, d = 0;
            long port = 0;
            if (std::sscanf(rest.c_str(), "%d.%d.%d.%d:%ld", &a, &b, &c, &d, &port) == 5) {
                s.address = {a, b, c, d};
                s.port = std::to_string(port);
            }
        }
        return s;
    }
    s.serialLayout = true;
    ParseInterfaceIndices(text, s);
    std::string_view prefix = text.substr(0, 4);
    if (prefix != "COM1" && prefix != "COM2" && prefix != "COM3" && prefix != "COM4")
        s.interfaceIndex = 0;
    setTcpDefaults(s);
    return s;
}

void ParseInterfaceIndices(std::string_view text, InterfaceSelection& s) {
    if (text.starts_with("TCP/IP")) {
        s.interfaceIndex = 0;
        return;
    }
    std::string_view prefix = text.substr(0, 4);
    for (int n = 1; n <= 4; ++n) {
        if (prefix == "COM" + std::to_string(n))
            s.interfaceIndex = n;
    }
    s.baudIndex = matchItem(text, "baud=", kBaudRates, kDefaultBaudIndex, s.baudIndex);
    s.parityIndex = matchItem(text, "parity=", kParities, kDefaultParityIndex, s.parityIndex);
    s.dataIndex = matchItem(text, "data=", kDataBits, kDefaultDataIndex, s.dataIndex);
    s.stopIndex = matchItem(text, "stop=", kStopBits, kDefaultStopIndex, s.stopIndex);
}

bool ReadTcpAddress(std::string_view text, TcpAddress& out) {
    std::string copy(text);
    int a = 0, b = 0, c = 0, d = 0, port = 0;
    if (std::sscanf(copy.c_str(), "TCP/IP: %d.%d.%d.%d:%d", &a, &b, &c, &d, &port) != 5)
        return false;
    // A part outside 0-255 or a port outside 0-65535 is no address to connect to.
    for (const int part : {a, b, c, d})
        if (part < 0 || part > 255)
            return false;
    if (port < 0 || port > 65535)
        return false;
    out.address = {a, b, c, d};
    out.port = port;
    return true;
}

int ConnectionKindFor(std::string_view interfaceString) {
    // The form view decides by the interface list as it shows the string: index 0 (TCP/IP, also what an
    // empty or unreadable string shows) gives 1, COM1 to COM4 give 2.
    return ParseInterfaceString(interfaceString).interfaceIndex == 0 ? 1 : 2;
}

} // namespace pondra
