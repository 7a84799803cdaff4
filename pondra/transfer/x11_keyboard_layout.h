#pragma once

#include "keyboard_layout.h"

#include <array>
#include <cstdint>

struct _XDisplay;

namespace pondra {

// The keyboard layout as the X server has it right now: the keyboard mapping of the active layout group.
// Every key that produces something gets a virtual-key code the way the Windows layouts name keys
// (letters and digits by what they produce, punctuation by position, function and editing keys by their
// keysym); keys Windows has no name for get free codes, so every character the layout can type has a key.
class CX11KeyboardLayout final : public CKeyboardLayout {
public:
    explicit CX11KeyboardLayout(_XDisplay* display);

    void Refresh() override;
    int KeyForChar(char c) const override;
    int ScanCode(int virtualKey) const override;
    int UnshiftedChar(int virtualKey) const override;

    // The X keycode of a virtual key, 0 when the keyboard has no such key.
    unsigned Keycode(int virtualKey) const;
    // The virtual key of an X keycode (a key event's), 0 when the layout names none.
    int VirtualKeyOf(unsigned keycode) const;

private:
    _XDisplay* display_;
    std::array<std::uint8_t, 256> keycodeOfKey_{};
    std::array<int, 256> charKey_{};
    std::array<int, 256> plainChar_{}; // by keycode: the character without Shift, letters upper case
};

} // namespace pondra
