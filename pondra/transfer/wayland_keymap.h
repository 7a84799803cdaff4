#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace pondra {

class CKeyboardLayout;

// The keymap Pondra hands a Wayland compositor for one key string: a key for every virtual key the
// queue presses, with the characters the layout gives it on its plain and Shift level, and one key for
// every character the queue types as itself. Built for the queue, so any Unicode character has a key.
struct WaylandKeymap {
    std::string text;                           // xkb keymap source, as the compositor compiles it
    std::map<int, std::uint32_t> keycodeOfCode; // queue entry -> xkb keycode (8 and up)

    // The real modifiers' bits in the keymap's modifier state.
    static constexpr std::uint32_t kShiftMask = 1U << 0;
    static constexpr std::uint32_t kControlMask = 1U << 2;
    static constexpr std::uint32_t kAltMask = 1U << 3;
};

WaylandKeymap BuildWaylandKeymap(std::span<const int> queue, const CKeyboardLayout& layout);

} // namespace pondra
