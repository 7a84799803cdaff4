#include "pondra/window_geometry.h"
#include "x11_windows.h"

#include <X11/Xlib.h>

namespace pondra {

QRect ScreenRectOf(_XDisplay* display, unsigned long window) {
    if (!display || window == 0 || !x11::WindowExists(display, window))
        return {};
    // The window may still go between two requests: that BadWindow is no reason to end the program.
    XSync(display, False);
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    struct Restore {
        Display* display;
        int (*handler)(Display*, XErrorEvent*);
        ~Restore() {
            XSync(display, False);
            XSetErrorHandler(handler);
        }
    } restore{display, previous};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, attributes.width, attributes.height);
}

} // namespace pondra
