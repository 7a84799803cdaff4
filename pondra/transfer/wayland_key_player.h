#pragma once

#include "key_string_player.h"
#include "us_keyboard_layout.h"
#include "wayland_virtual_keyboard.h"

#include <memory>
#include <string>

namespace pondra {

// The keystroke player on a Wayland compositor's virtual keyboard. The keymap is Pondra's own (US keys
// plus a key per character), so the player parses with the US layout whatever the desktop's layout is.
class CWaylandKeyPlayer {
public:
    // Null, with the reason, when the compositor offers no virtual keyboard. `displayName` empty means
    // $WAYLAND_DISPLAY.
    static std::unique_ptr<CWaylandKeyPlayer> Open(std::string* reason, const std::string& displayName = {});
    CWaylandKeyPlayer(const CWaylandKeyPlayer&) = delete;
    CWaylandKeyPlayer& operator=(const CWaylandKeyPlayer&) = delete;

    CKeyStringPlayer& Player() { return *player_; }

private:
    CWaylandKeyPlayer() = default;

    CUsKeyboardLayout layout_;
    std::unique_ptr<CWaylandVirtualKeyboard> keyboard_;
    std::unique_ptr<CKeyStringPlayer> player_;
};

} // namespace pondra
