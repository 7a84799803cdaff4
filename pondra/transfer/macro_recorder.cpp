/*
 * Builds macro key string text one key event at a time: KeyDown appends a named key's token or a
 * character, KeyUp clears the Shift state, and SystemKeyDown passes only Alt on to KeyDown. Shift
 * never adds text by itself; shift_ carries it between calls and changes how the next character is
 * written.
 */
#include "macro_recorder.h"

#include "virtual_keys.h"

#include <cctype>

namespace pondra {

const char* CMacroRecorder::TokenFor(int virtualKey) {
    switch (virtualKey) {
    case vk::Tab:
        return "{TAB}";
    case vk::Return:
        return "{ENTER}";
    case vk::Control:
        return "^";
    case vk::Menu:
        return "%";
    case vk::Escape:
        return "{ESC}";
    case vk::Prior:
        return "{PgUp}";
    case vk::Next:
        return "{PgDn}";
    case vk::End:
        return "{END}";
    case vk::Home:
        return "{HOME}";
    case vk::Left:
        return "{LEFT}";
    case vk::Up:
        return "{UP}";
    case vk::Right:
        return "{RIGHT}";
    case vk::Down:
        return "{DOWN}";
    default:
        return nullptr;
    }
}

CMacroRecorder::Outcome CMacroRecorder::KeyDown(int virtualKey, char unshifted) {
    if (virtualKey == vk::Back)
        return Outcome::Finished;
    if (virtualKey == vk::Shift) {
        shift_ = true;
        return Outcome::Recorded;
    }
    // Backspace and Shift are handled before this check, so they still work once the text has
    // reached the limit.
    if (text_.size() >= kMaxLength)
        return Outcome::Full;
    if (const char* token = TokenFor(virtualKey)) {
        text_ += token;
        return Outcome::Recorded;
    }
    const auto c = static_cast<unsigned char>(unshifted);
    // Characters outside space (0x20) to 'Z' (0x5A) add nothing but still count as recorded.
    if (c < 0x20 || c > 0x5A)
        return Outcome::Recorded;
    if (!shift_) {
        text_ += static_cast<char>(std::tolower(c));
    } else if (std::isdigit(c)) {
        text_ += '\'';
        text_ += static_cast<char>(c);
    } else if (c == ',') {
        text_ += ';';
    } else if (c == '.') {
        text_ += ':';
    } else {
        text_ += static_cast<char>(c);
    }
    return Outcome::Recorded;
}

void CMacroRecorder::KeyUp(int virtualKey) {
    if (virtualKey == vk::Shift)
        shift_ = false;
}

CMacroRecorder::Outcome CMacroRecorder::SystemKeyDown(int virtualKey, char unshifted) {
    if (virtualKey != vk::Menu)
        return Outcome::Recorded;
    return KeyDown(virtualKey, unshifted);
}

} // namespace pondra
