/*
 * Maps Windows virtual-key codes to X keysyms. Ranges are checked first: function keys, letters,
 * digits and keypad digits. Single named keys follow, and any other code gives 0, which
 * KeyGrab::grab treats as no key.
 */
#include "virtual_key_keysym.h"

#include <X11/keysym.h>

namespace filter {

std::uint32_t keysymForVirtualKey(unsigned virtualKey) {
    // F1 to F24 are codes 0x70 to 0x87. Example: 0x71 gives XK_F1 + 1, which is XK_F2.
    if (virtualKey >= kF1 && virtualKey < kF1 + 24)
        return XK_F1 + (virtualKey - kF1);
    // Letters map to lowercase keysyms, which is what unshifted keys carry, so keycodesOf finds
    // them in column 0.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    // Codes 0x60 to 0x69 are keypad digits 0 to 9.
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return XK_KP_0 + (virtualKey - 0x60);
    switch (virtualKey) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0D:
        return XK_Return;
    case 0x13:
        return XK_Pause;
    case 0x14:
        return XK_Caps_Lock;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2C:
        return XK_Print;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    case 0x2F:
        return XK_Help;
    case 0x6A:
        return XK_KP_Multiply;
    case 0x6B:
        return XK_KP_Add;
    case 0x6D:
        return XK_KP_Subtract;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6F:
        return XK_KP_Divide;
    case 0x90:
        return XK_Num_Lock;
    case 0x91:
        return XK_Scroll_Lock;
    default:
        return 0;
    }
}

} // namespace filter
