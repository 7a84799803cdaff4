#pragma once

namespace pondra {

// Messages a serial link's reader thread hands to its owner (lParam is always the port number).
inline constexpr int kWmUser = 0x0400;
inline constexpr int WM_LINK_BREAK = kWmUser + 1;
inline constexpr int WM_LINK_CTS = kWmUser + 2;
inline constexpr int WM_LINK_ERR = kWmUser + 4;
inline constexpr int WM_LINK_RING = kWmUser + 5;
inline constexpr int WM_LINK_RXCHAR = kWmUser + 7;
inline constexpr int WM_LINK_RXFLAG = kWmUser + 8;
// The device went away while the link was open; the loss has been reported and the owner closes the link.
inline constexpr int WM_LINK_LOST = kWmUser + 9;

// Comm event mask bits, with their Windows values so stored masks keep their meaning.
inline constexpr unsigned EV_RXCHAR = 0x0001;
inline constexpr unsigned EV_RXFLAG = 0x0002;
inline constexpr unsigned EV_CTS = 0x0008;
inline constexpr unsigned EV_BREAK = 0x0040;
inline constexpr unsigned EV_ERR = 0x0080;
inline constexpr unsigned EV_RING = 0x0100;

// Every owner in the program opens with receive-character plus CTS and a 512-byte write buffer.
inline constexpr unsigned kOwnerEventMask = EV_RXCHAR | EV_CTS;
inline constexpr int kOwnerWriteBufferSize = 512;

} // namespace pondra
