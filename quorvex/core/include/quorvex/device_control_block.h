#pragma once

#include <cstdint>

// The port's line state as the terminal's settings pages think of it: the fields of a Windows device
// control block. The termios layer maps it onto the tty; fields the tty cannot hold (XON/XOFF limits, DSR
// sensitivity) are kept here so that what the user set is what the user reads back.
struct DeviceControlBlock {
    std::uint32_t DCBlength = 28;
    std::uint32_t BaudRate = 115200;
    bool fBinary = true;
    bool fParity = false;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    std::uint8_t fDtrControl = 1; // 0 disable, 1 enable, 2 handshake
    bool fDsrSensitivity = false;
    bool fTXContinueOnXoff = false;
    bool fOutX = false;
    bool fInX = false;
    std::uint8_t fRtsControl = 1; // 0 disable, 1 enable, 2 handshake, 3 toggle
    std::uint16_t XonLim = 100;
    std::uint16_t XoffLim = 100;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;   // 0 N, 1 O, 2 E, 3 M, 4 S
    std::uint8_t StopBits = 0; // 0 = 1, 1 = 1.5, 2 = 2
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char EvtChar = 0;

    bool operator==(const DeviceControlBlock&) const = default;
};

struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;

    bool operator==(const CommTimeouts&) const = default;
};

// Communication event bits of the event mask.
enum : std::uint32_t {
    EV_RXCHAR = 0x0001,
    EV_RXFLAG = 0x0002,
    EV_TXEMPTY = 0x0004,
    EV_CTS = 0x0008,
    EV_DSR = 0x0010,
    EV_RLSD = 0x0020,
    EV_BREAK = 0x0040,
    EV_ERR = 0x0080,
    EV_RING = 0x0100,
};

constexpr std::uint8_t kDtrControlHandshake = 2;
constexpr std::uint8_t kRtsControlHandshake = 2;

// The parity code for a parity letter (either case); nullopt-like -1 for any other letter.
int ParityCodeForLetter(char letter);
char ParityLetterForCode(int code);
