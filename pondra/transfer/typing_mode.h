#pragma once

#include <functional>
#include <string>

namespace pondra {

// How values reach the application in front, decided when a run starts from what the session offers.
enum class TypingMode {
    X11,             // an X11 session: XTest into any window
    X11OnWayland,    // a Wayland session, Pondra on XWayland: XTest reaches X11 programs only
    VirtualKeyboard, // a Wayland compositor with the virtual keyboard protocol (wlroots family)
    RemoteDesktop,   // the desktop portal's remote control (GNOME, KDE)
    None,            // nothing can type here
};

// What the session offers, read from its environment and by asking the display servers.
struct SessionFacts {
    bool waylandSession = false;      // XDG_SESSION_TYPE=wayland or a Wayland display is named
    bool x11Display = false;          // an X server (or XWayland) answers and has XTest
    bool virtualKeyboard = false;     // the compositor offers zwp_virtual_keyboard_manager_v1
    bool remoteDesktopPortal = false; // the session bus has the portal's RemoteDesktop interface
    std::string desktop;              // XDG_CURRENT_DESKTOP, for the advice
};

// The best way of typing the session offers: a native Wayland way before XWayland, which cannot reach
// Wayland windows.
TypingMode ChooseTypingMode(const SessionFacts& facts);

// The session's environment as far as the choice needs it; `variable` reads one variable ("" when unset).
SessionFacts ReadSessionEnvironment(const std::function<std::string(const char*)>& variable);

} // namespace pondra
