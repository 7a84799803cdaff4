#pragma once

#include <string>

namespace pondra {

// Turns key presses into key string text for a macro: named keys become their tokens ("{TAB}", "^",
// "%", ...), other keys their unshifted character, from space to "Z" only. Backspace ends the recording;
// a key that would go past 63 characters ends it too, with the key left out.
class CMacroRecorder {
public:
    static constexpr std::size_t kMaxLength = 63;

    enum class Outcome {
        Recorded, // the text may have grown (a key outside the range adds nothing)
        Finished, // Backspace: the recording ends and keeps its text
        Full,     // no room for another key: message 17104, then the recording ends
    };

    // `virtualKey`: the key's virtual-key code; `unshifted`: the character the key gives without any
    // modifier on the active layout, letters in upper case (0 when it gives none).
    Outcome KeyDown(int virtualKey, char unshifted);
    void KeyUp(int virtualKey);
    // A system key (a key pressed with Alt held): only Alt itself is recorded.
    Outcome SystemKeyDown(int virtualKey, char unshifted);

    const std::string& Text() const { return text_; }
    bool ShiftHeld() const { return shift_; }

    // The token of a named key, or null for keys recorded through their character.
    static const char* TokenFor(int virtualKey);

private:
    std::string text_;
    bool shift_ = false;
};

} // namespace pondra
