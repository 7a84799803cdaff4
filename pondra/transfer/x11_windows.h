#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace pondra::x11 {

// What the transfer dialog asks the X server about other programs' windows. Windows are X ids; 0 is
// none. A top-level window is an application's client window, the one carrying WM_STATE that the
// window manager put into a frame.
using WindowId = unsigned long;

// The top-level client window under the pointer, or 0 over the bare root window.
WindowId TopLevelUnderPointer(_XDisplay* display);
// The top-level client window that holds `window` (itself when it is one). Without a window manager,
// the child of the root window that holds it.
WindowId TopLevelOf(_XDisplay* display, WindowId window);
// The window in front: _NET_ACTIVE_WINDOW (or the focus window when the window manager keeps none),
// followed up its WM_TRANSIENT_FOR owners to the last one, so a dialog counts as its application.
WindowId FrontTopLevel(_XDisplay* display);
bool WindowExists(_XDisplay* display, WindowId window);

// The application's icon, ARGB row by row: from _NET_WM_ICON (the picture nearest 32 pixels), or else the
// icon pixmap of WM_HINTS; none when the window has neither.
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
std::optional<WindowIcon> IconOf(_XDisplay* display, WindowId window);
// _NET_WM_NAME, or WM_NAME when it has none; UTF-8.
std::string TitleOf(_XDisplay* display, WindowId window);

} // namespace pondra::x11
