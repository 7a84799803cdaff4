#pragma once

#include <QRect>

struct _XDisplay;

namespace pondra {

// Where another program's top-level window lies on the screen, in X coordinates; empty when the window
// has gone or there is no display.
QRect ScreenRectOf(_XDisplay* display, unsigned long window);

} // namespace pondra
