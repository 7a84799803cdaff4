/*
 * Reads the Caps, Num and Scroll Lock indicator states from the X server through XKB, using the
 * display that Qt's X11 native interface supplies. With no Qt application or no X11 display it
 * returns no value, which lets callers tell "no reading" apart from "all keys off".
 */
#include "pondra/lock_keys.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace pondra {

namespace {

bool indicatorOn(Display* display, const char* name) {
    // With only_if_exists set to True, a name the server doesn't know yields None instead of a new
    // atom, and the indicator counts as off.
    Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Bool on = False;
    // A failed query also counts as off rather than as an error.
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    return on == True;
}

} // namespace

std::optional<LockKeyState> ReadLockKeys() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    return LockKeyState{indicatorOn(display, "Caps Lock"), indicatorOn(display, "Num Lock"),
                        indicatorOn(display, "Scroll Lock")};
}

} // namespace pondra
