/*
 * Rings the X server bell at the given pitch and duration, or falls back to QApplication::beep
 * without an X11 display. It saves the keyboard's current bell settings, sets pitch and duration,
 * rings, restores the saved values and flushes so every request reaches the server.
 */
#include "pondra/beep.h"

#include <QApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>

namespace pondra {

void Beep(int hertz, int milliseconds) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) {
        QApplication::beep();
        return;
    }
    XKeyboardState previous{};
    XGetKeyboardControl(display, &previous);
    XKeyboardControl control{};
    control.bell_pitch = hertz;
    control.bell_duration = milliseconds;
    XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &control);
    XBell(display, 0);
    // The server handles requests in order, so the bell above still rings with our pitch.
    control.bell_pitch = static_cast<int>(previous.bell_pitch);
    control.bell_duration = static_cast<int>(previous.bell_duration);
    XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &control);
    XFlush(display);
}

} // namespace pondra
