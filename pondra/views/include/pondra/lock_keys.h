#pragma once

#include <optional>

namespace pondra {

// Whether Caps Lock, Num Lock and Scroll Lock are on, as the keyboard's indicators show them.
struct LockKeyState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const LockKeyState&) const = default;
};

// Nothing without an X display (the offscreen platform).
std::optional<LockKeyState> ReadLockKeys();

} // namespace pondra
