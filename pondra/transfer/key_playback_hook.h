#pragma once

#include <cstdint>

namespace pondra {

class CKeyStringPlayer;

// One key event as the playback procedure hands it to the system: the message (key down/up, system key
// down/up), paramL = scan code << 8 | virtual-key code, paramH = repeat count, and a time stamp in ms.
struct EventMsg {
    std::uint32_t message = 0;
    std::uint32_t paramL = 0;
    std::uint32_t paramH = 0;
    std::uint32_t time = 0;
};

inline constexpr std::uint32_t WM_KEYDOWN = 0x100;
inline constexpr std::uint32_t WM_KEYUP = 0x101;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x105;

// Codes with which the system calls the playback procedure.
inline constexpr int HC_GETNEXT = 1;     // fill in the current event
inline constexpr int HC_SKIP = 2;        // the current event was taken; move to the next
inline constexpr int HC_SYSMODALOFF = 5; // playback was suspended and has been given up

// The system's key injection facility. While installed it asks the player for events through
// CKeyStringPlayer::PlaybackProc: HC_GETNEXT for the current event, then HC_SKIP once the event has been
// delivered, until the player removes it.
class CKeyPlaybackHook {
public:
    virtual ~CKeyPlaybackHook() = default;

    // Starts asking `player` for events. False when the facility cannot be used.
    virtual bool Install(CKeyStringPlayer& player) = 0;
    // Stops asking. False when the facility refuses; the player then stays busy.
    virtual bool Remove() = 0;
    // Hands a call the player does not handle to whoever else watches playback.
    virtual long CallNext(int /*code*/, std::uintptr_t /*wParam*/, EventMsg* /*event*/) { return 0; }
};

} // namespace pondra
