#pragma once

#include "key_string_player.h"
#include "x11_keyboard_layout.h"
#include "xtest_playback.h"

#include <memory>

struct _XDisplay;

namespace pondra {

// The program's keystroke player with what it stands on under X11: its own connection to the display,
// the live keyboard layout and XTest delivery. The main frame owns one.
class CX11KeyPlayer {
public:
    // Null when the display cannot be opened. `displayName` null means $DISPLAY.
    static std::unique_ptr<CX11KeyPlayer> Open(const char* displayName = nullptr);
    CX11KeyPlayer(const CX11KeyPlayer&) = delete;
    CX11KeyPlayer& operator=(const CX11KeyPlayer&) = delete;

    CKeyStringPlayer& Player() { return player_; }
    CX11KeyboardLayout& Layout() { return layout_; }
    CXTestPlayback& Playback() { return playback_; }
    _XDisplay* Display() const { return display_.get(); }

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };
    explicit CX11KeyPlayer(_XDisplay* display);

    // Declared first so the connection closes after everything that uses it.
    std::unique_ptr<_XDisplay, DisplayCloser> display_;
    CX11KeyboardLayout layout_;
    CXTestPlayback playback_;
    CKeyStringPlayer player_;
};

} // namespace pondra
