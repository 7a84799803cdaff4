#pragma once

namespace pondra {

// The keyboard layout the keystroke player types with: which key (and whether Shift) produces a
// character, and what a key is called in scan codes and characters.
class CKeyboardLayout {
public:
    virtual ~CKeyboardLayout() = default;

    // Re-reads the layout; called before each key string is parsed so a layout switch takes effect.
    virtual void Refresh() {}

    // The key for a character: virtual-key code in the low byte, vk::ShiftFlag when Shift is needed,
    // vk::NoKey when the layout has no key that produces the character without further modifiers.
    virtual int KeyForChar(char c) const = 0;

    // The scan code of a virtual key (0 when the keyboard has no such key).
    virtual int ScanCode(int virtualKey) const = 0;

    // The character a virtual key produces without Shift, letters in upper case (0 when none). The macro
    // recorder names keys by it.
    virtual int UnshiftedChar(int virtualKey) const = 0;
};

} // namespace pondra
