#include "x11_spare_keycodes.h"

#include <algorithm>
#include <memory>

#include <X11/Xlib.h>

namespace pondra {

CX11SpareKeycodes::CX11SpareKeycodes(_XDisplay* display) : display_(display) {}

CX11SpareKeycodes::~CX11SpareKeycodes() {
    Restore();
}

unsigned long CX11SpareKeycodes::KeysymOf(char32_t character) {
    // Latin-1 keysyms are the characters themselves; every other character has the Unicode keysym.
    if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
        return character;
    return 0x01000000UL | character;
}

unsigned CX11SpareKeycodes::KeycodeFor(char32_t character) {
    const unsigned long keysym = KeysymOf(character);
    ++uses_;
    for (Binding& binding : bound_) {
        if (binding.keysym == keysym) {
            binding.lastUse = uses_;
            return binding.keycode;
        }
    }
    unsigned keycode = findEmptyKeycode();
    if (keycode == 0 && !bound_.empty()) {
        // Every empty keycode holds a character already: the one typed longest ago takes the new one.
        auto oldest = std::min_element(bound_.begin(), bound_.end(), [](const Binding& a, const Binding& b) {
            return a.lastUse < b.lastUse;
        });
        keycode = oldest->keycode;
        bound_.erase(oldest);
    }
    if (keycode == 0)
        return 0;
    bind(keycode, keysym);
    bound_.push_back({keycode, keysym, uses_});
    return keycode;
}

void CX11SpareKeycodes::bind(unsigned keycode, unsigned long keysym) {
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, static_cast<int>(keycode), 2, syms, 1);
    // A press held long on a busy machine must not repeat the character.
    XKeyboardControl control{};
    control.key = static_cast<int>(keycode);
    control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(display_, KBKey | KBAutoRepeatMode, &control);
    XSync(display_, False);
}

unsigned CX11SpareKeycodes::findEmptyKeycode() const {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display_, &first, &last);
    int perKeycode = 0;
    const int count = last - first + 1;
    std::unique_ptr<KeySym, int (*)(void*)> map(
        XGetKeyboardMapping(display_, static_cast<KeyCode>(first), count, &perKeycode), XFree);
    if (!map)
        return 0;
    // From the top: the low keycodes are the keyboard's real keys.
    for (int keycode = last; keycode >= first; --keycode) {
        const KeySym* syms = map.get() + static_cast<std::ptrdiff_t>(keycode - first) * perKeycode;
        const bool empty = std::all_of(syms, syms + perKeycode, [](KeySym sym) { return sym == NoSymbol; });
        const bool ours = std::any_of(bound_.begin(), bound_.end(), [&](const Binding& binding) {
            return binding.keycode == static_cast<unsigned>(keycode);
        });
        if (empty && !ours)
            return static_cast<unsigned>(keycode);
    }
    return 0;
}

void CX11SpareKeycodes::Restore() {
    if (bound_.empty())
        return;
    for (const Binding& binding : bound_) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display_, static_cast<int>(binding.keycode), 1, &none, 1);
        XKeyboardControl control{};
        control.key = static_cast<int>(binding.keycode);
        control.auto_repeat_mode = AutoRepeatModeDefault;
        XChangeKeyboardControl(display_, KBKey | KBAutoRepeatMode, &control);
    }
    bound_.clear();
    XSync(display_, False);
}

} // namespace pondra
