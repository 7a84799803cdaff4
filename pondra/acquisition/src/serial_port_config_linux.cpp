/*
 * Turns the items of a "COMn: baud= parity= data= stop=" interface string into LineSettings, hands
 * them to a TtyPort as a raw frame, and reads a terminal's current frame back through TCGETS2.
 * BuildLineSettings writes only the items it finds, so fields the string does not name keep what
 * the caller set. ApplyLineSettings maps the parity letter to suite::LineParity and reduces the
 * stop bits to a two-stop-bit flag. ReadLineSettings maps the frame back to letters and counts.
 */
#include "serial_port_config.h"
#include "suite/serial_line_frame.h"
#include "suite/tty_port.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace pondra::detail {

namespace {

// The builder also takes the two-digit short forms of the classic rates.
unsigned expandBaud(unsigned value) {
    // Only these two-digit short forms are widened, e.g. 96 gives 9600 and 19 gives 19200; any
    // other value, such as 57600 or 4, passes unchanged.
    switch (value) {
    case 11:
        return 110;
    case 15:
        return 150;
    case 30:
        return 300;
    case 60:
        return 600;
    case 12:
        return 1200;
    case 24:
        return 2400;
    case 48:
        return 4800;
    case 96:
        return 9600;
    case 19:
        return 19200;
    default:
        return value;
    }
}

// Handshake and timeout items are checked only for form: on, off or hs in all-lower or all-upper
// case. Nothing is stored.
bool readOnOff(std::string_view value) {
    return value == "on" || value == "off" || value == "ON" || value == "OFF" || value == "hs" ||
           value == "HS";
}

} // namespace

bool BuildLineSettings(std::string_view interfaceString, LineSettings& settings) {
    // Everything up to and including the first colon, the port name, is dropped. A string with no
    // colon is read as items from its start.
    std::string_view rest = interfaceString;
    if (auto colon = rest.find(':'); colon != std::string_view::npos)
        rest = rest.substr(colon + 1);
    std::istringstream items{std::string(rest)};
    std::string item;
    // Items split at whitespace, so the double blank of the built form "COM1:  baud=..." does no
    // harm. A string with no items returns true with the settings untouched.
    while (items >> item) {
        auto eq = item.find('=');
        // An item with no '=' or with nothing after it fails the whole string.
        if (eq == std::string::npos || eq + 1 >= item.size())
            return false;
        std::string key = item.substr(0, eq);
        std::string value = item.substr(eq + 1);
        // Only keys are lowered; each value keeps the case rules of its own branch.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "baud") {
            char* end = nullptr;
            unsigned long baud = std::strtoul(value.c_str(), &end, 10);
            // Trailing text such as "9600x" or a rate of 0 fails. "baud=96" is stored as 9600 by
            // expandBaud.
            if (*end != '\0' || baud == 0)
                return false;
            settings.baud = expandBaud(static_cast<unsigned>(baud));
        } else if (key == "parity") {
            char p = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
            // One letter of N, O, E, M or S in either case, e.g. "e" is stored as 'E'; "EV" fails
            // on its length.
            if (value.size() != 1 || std::string_view("NOEMS").find(p) == std::string_view::npos)
                return false;
            settings.parity = p;
        } else if (key == "data") {
            // A single digit from 4 to 8; "10" or "3" fails.
            if (value.size() != 1 || value[0] < '4' || value[0] > '8')
                return false;
            settings.dataBits = value[0] - '0';
        } else if (key == "stop") {
            if (value == "1")
                settings.stopBits = 1;
            else if (value == "1.5")
                settings.stopBits = 1.5;
            else if (value == "2")
                settings.stopBits = 2;
            else
                return false;
        } else if (key == "to" || key == "xon" || key == "odsr" || key == "octs" || key == "dtr" ||
                   key == "rts" || key == "idsr") {
            if (!readOnOff(value))
                return false;
        } else {
            // An unknown key fails the string, but items read before it have already been written
            // into the settings.
            return false;
        }
    }
    return true;
}

namespace {

suite::LineParity parityOf(char letter) {
    switch (letter) {
    case 'O':
        return suite::LineParity::Odd;
    case 'E':
        return suite::LineParity::Even;
    case 'M':
        return suite::LineParity::Mark;
    case 'S':
        return suite::LineParity::Space;
    default:
        return suite::LineParity::None;
    }
}

} // namespace

int ApplyLineSettings(suite::TtyPort& port, const LineSettings& s) {
    // stopBits > 1 sends both 1.5 and 2 as two stop bits.
    return port.setRaw({s.baud, s.dataBits, parityOf(s.parity), s.stopBits > 1});
}

bool ReadLineSettings(int fd, LineSettings& s) {
    termios2 tio{};
    // On failure the settings are left untouched.
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    const suite::LineFrame frame = suite::lineFrameOf(tio);
    static constexpr char kLetters[] = {'N', 'O', 'E', 'M', 'S'};
    s.baud = frame.baud;
    s.dataBits = frame.dataBits;
    // The letter is chosen by the enum's integer value, so LineParity must run None, Odd, Even,
    // Mark, Space as 0 to 4.
    s.parity = kLetters[static_cast<int>(frame.parity)];
    // A frame read back never gives 1.5, only 1 or 2.
    s.stopBits = frame.twoStopBits ? 2 : 1;
    return true;
}

} // namespace pondra::detail
