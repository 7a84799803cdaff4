#include "typing_mode.h"

namespace pondra {

TypingMode ChooseTypingMode(const SessionFacts& facts) {
    if (!facts.waylandSession)
        return facts.x11Display ? TypingMode::X11 : TypingMode::None;
    if (facts.virtualKeyboard)
        return TypingMode::VirtualKeyboard;
    if (facts.remoteDesktopPortal)
        return TypingMode::RemoteDesktop;
    return facts.x11Display ? TypingMode::X11OnWayland : TypingMode::None;
}

SessionFacts ReadSessionEnvironment(const std::function<std::string(const char*)>& variable) {
    SessionFacts facts;
    const std::string sessionType = variable("XDG_SESSION_TYPE");
    // The session type the login manager set wins; without one, a named Wayland display tells.
    facts.waylandSession =
        sessionType == "wayland" || (sessionType != "x11" && !variable("WAYLAND_DISPLAY").empty());
    facts.desktop = variable("XDG_CURRENT_DESKTOP");
    return facts;
}

} // namespace pondra
