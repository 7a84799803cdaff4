#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace pondra {

// Keys for characters the keyboard layout has none for. A keycode the keyboard leaves empty is bound to
// the character's keysym (on every level, so Shift and Caps Lock do not matter) just before it is pressed,
// and emptied again by Restore. Bindings stay while a key string is being typed and a moment after: the
// target reads the new keyboard mapping when it handles the key, so emptying the keycode at once would
// race with that.
class CX11SpareKeycodes {
public:
    explicit CX11SpareKeycodes(_XDisplay* display);
    ~CX11SpareKeycodes();
    CX11SpareKeycodes(const CX11SpareKeycodes&) = delete;
    CX11SpareKeycodes& operator=(const CX11SpareKeycodes&) = delete;

    // The keycode that types `character` now: one bound to it before, or a spare one bound to it here.
    // 0 when the keyboard has no empty keycode at all.
    unsigned KeycodeFor(char32_t character);
    // Empties every keycode bound here, as the keyboard was before.
    void Restore();
    bool Empty() const { return bound_.empty(); }

    // The keysym X uses for a Unicode character.
    static unsigned long KeysymOf(char32_t character);

private:
    struct Binding {
        unsigned keycode = 0;
        unsigned long keysym = 0;
        std::uint64_t lastUse = 0;
    };
    void bind(unsigned keycode, unsigned long keysym);
    unsigned findEmptyKeycode() const;

    _XDisplay* display_;
    std::vector<Binding> bound_;
    std::uint64_t uses_ = 0;
};

} // namespace pondra
