#pragma once

#include "keyboard_layout.h"

namespace pondra {

// The US English layout of a PC keyboard, held in a table. Key strings parse against it where no display
// is at hand, and it is the reference the live X layout is checked against.
class CUsKeyboardLayout final : public CKeyboardLayout {
public:
    int KeyForChar(char c) const override;
    int ScanCode(int virtualKey) const override;
    int UnshiftedChar(int virtualKey) const override;
};

} // namespace pondra
